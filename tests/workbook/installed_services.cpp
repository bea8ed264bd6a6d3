// The model's tests that evaluate catalogue functions or compile formulas run
// with the function library and the token compiler installed.
#include "files/files.h"
#include "functions/functions.h"
#include "tests/common/test_support.h"

void InstallTestServices()
{
    InstallFunctionLibrary(&BuiltinFunctionLibrary);
    InstallCompilerServices(&TokenCompilerServices);
}
