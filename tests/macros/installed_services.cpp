// The macro runner's tests run with every layer below the window installed
// and the runner's own services and catalogue; the view's services stay the
// null ones.
#include "files/files.h"
#include "functions/functions.h"
#include "macros/macros.h"
#include "objects/controls.h"
#include "tests/common/test_support.h"

void InstallTestServices()
{
    InstallFunctionLibrary(&BuiltinFunctionLibrary);
    InstallObjectServices(&DrawingObjectServices);
    InstallCompilerServices(&TokenCompilerServices);
    InstallMacroRunner();
}
