// The macro runner's tests reset the records of every layer they link.
#include "tests/common/record_resets.h"
#include "tests/common/test_support.h"

void ResetLinkedRecords()
{
    ResetFunctionRecords();
    ResetObjectRecords();
    ResetFileRecords();
    ResetCommandRecords();
    ResetMacroRecords();
}
