// The window's tests run with every layer below it installed, and the view
// reaching the commands through their table, as in the program.
#include "commands/commands.h"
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
    InstallCommandServices(&CommandGuardServices);
}
