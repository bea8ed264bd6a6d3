// The file code's tests compile and print formulas through the real catalogue,
// with the token compiler's services installed, and resolve and draw the
// charts they read and write through the drawing code.
#include "files/files.h"
#include "functions/functions.h"
#include "objects/controls.h"
#include "tests/common/test_support.h"

void InstallTestServices()
{
    InstallFunctionLibrary(&BuiltinFunctionLibrary);
    InstallCompilerServices(&TokenCompilerServices);
    InstallObjectServices(&DrawingObjectServices);
}
