// The drawing code's tests run with its services installed and formulas
// evaluated through the real catalogue.
#include "functions/functions.h"
#include "objects/controls.h"
#include "tests/common/test_support.h"

void InstallTestServices()
{
    InstallFunctionLibrary(&BuiltinFunctionLibrary);
    InstallObjectServices(&DrawingObjectServices);
}
