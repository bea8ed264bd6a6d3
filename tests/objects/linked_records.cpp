// The drawing code's tests reset the records of the drawing code and the catalogue.
#include "tests/common/record_resets.h"
#include "tests/common/test_support.h"

void ResetLinkedRecords()
{
    ResetFunctionRecords();
    ResetObjectRecords();
}
