// The out-of-memory driver: RunEachAllocationFailing.
#include "tests/common/allocation_failures.h"
#include "tests/common/test_support.h"

// Each round rebuilds the starting state, arms one allocation to fail, runs the act and compares
// the blocks left; the first round without an out-of-memory box ends the loop.
int AllocationFailureRunning = 0;

int RunEachAllocationFailing(const AllocationFailureSteps& steps)
{
    int failures = 0;
    for (int failAt = 1;; failAt++) {
        SCOPED_TRACE(testing::Message() << "allocation " << failAt << " failing");
        if (steps.prepare) steps.prepare();
        if (::testing::Test::HasFatalFailure()) return failures;
        AllocationFailureRun run = {};
        run.failAt = failAt;
        // Counted after prepare, so the blocks it set up belong to the baseline.
        run.heldBefore = CountLiveBlocks();
        ClearMessageBoxes();
        SetAllocationFailure(failAt);
        AllocationFailureRunning = 1;
        steps.act();
        AllocationFailureRunning = 0;
        // Disarmed before check, whose own allocations must not meet the failure.
        SetAllocationFailure(0);
        run.failed = CountMessageBoxes(L"메모리 부족") > 0;
        run.expectedHeld = run.heldBefore;
        if (run.failed) {
            EXPECT_EQ(1u, RecordedMessageBoxes().size()) << "one box, the out-of-memory one";
            EXPECT_EQ(1, CountMessageBoxes(L"메모리 부족"));
        }
        // Runs before the block comparison because it may change expectedHeld or keeps.
        if (steps.check) steps.check(run);
        if (::testing::Test::HasFatalFailure()) return failures;
        // With three allocations that each show the box, round 4 returns 3; its held blocks are
        // left to check.
        if (!run.failed) return failures;
        failures++;
        if (!run.keeps) {
            EXPECT_EQ(run.expectedHeld, CountLiveBlocks()) << "blocks held after a failed run";
        }
        // Ends an act that would fail in every round.
        if (failAt >= steps.limit) {
            ADD_FAILURE() << "allocations still fail at " << failAt << ", the limit";
            return failures;
        }
    }
}
