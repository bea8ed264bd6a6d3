// The model's tests run with the null services: no layer above the model is
// linked, so no catalogue function, window, drawing code, compiler or macro
// runner is there. Tests of the model together with the catalogue or the
// compiler live with those layers' tests.
#include "tests/common/test_support.h"

void InstallTestServices() {}
