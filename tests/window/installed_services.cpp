// The window's tests run with every layer below it installed, as in the program.
#include "files/files.h"
#include "functions/functions.h"
#include "objects/controls.h"
#include "tests/common/test_support.h"
#include "window/window.h"

void InstallTestServices()
{
    InstallFunctionLibrary(&BuiltinFunctionLibrary);
    InstallObjectServices(&DrawingObjectServices);
    InstallCompilerServices(&TokenCompilerServices);
    InstallViewServices(&MainWindowViewServices);
}
