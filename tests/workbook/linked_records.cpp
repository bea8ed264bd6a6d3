// The model's tests link no layer above the model: no records of theirs to reset.
#include "tests/common/test_support.h"

void ResetLinkedRecords()
{
}
