// The commands' tests reset the records of the layers beneath the window.
#include "tests/common/record_resets.h"
#include "tests/common/test_support.h"

void ResetLinkedRecords()
{
    ResetFunctionRecords();
    ResetObjectRecords();
    ResetFileRecords();
    ResetCommandRecords();
}
