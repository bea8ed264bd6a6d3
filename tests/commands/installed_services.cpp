// The commands' tests run with every layer below them installed; the view's
// services stay the null ones, as the commands need no window.
#include "files/files.h"
#include "functions/functions.h"
#include "objects/controls.h"
#include "tests/common/test_support.h"

void InstallTestServices()
{
    InstallFunctionLibrary(&BuiltinFunctionLibrary);
    InstallObjectServices(&DrawingObjectServices);
    InstallCompilerServices(&TokenCompilerServices);
}
