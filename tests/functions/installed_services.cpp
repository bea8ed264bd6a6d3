// The function library's tests evaluate formulas through the real catalogue.
#include "functions/functions.h"
#include "tests/common/test_support.h"

void InstallTestServices()
{
    InstallFunctionLibrary(&BuiltinFunctionLibrary);
}
