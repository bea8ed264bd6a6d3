// The file code's tests reset the records of the file code and of the layers
// it is linked with.
#include "tests/common/record_resets.h"
#include "tests/common/test_support.h"

void ResetLinkedRecords()
{
    ResetFunctionRecords();
    ResetObjectRecords();
    ResetFileRecords();
}
