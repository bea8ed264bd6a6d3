// The function library's tests reset the records of the catalogue's layer.
#include "tests/common/record_resets.h"
#include "tests/common/test_support.h"

void ResetLinkedRecords()
{
    ResetFunctionRecords();
}
