// Entry point of every test executable: no box may ever block a test.
#include "tests/common/test_support.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    InstallTestServices();
    ReadLocaleSettings();
    ResetModelState();
    return RUN_ALL_TESTS();
}
