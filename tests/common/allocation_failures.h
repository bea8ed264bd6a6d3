// The out-of-memory driver every test folder shares: an operation run with its
// first, second, ... allocation failing until a run meets no failure, each run
// checked for exactly one "메모리 부족" box and for no block left held.
#pragma once

#include <functional>

// One run of the operation with an allocation made to fail.
struct AllocationFailureRun {
    int failAt;         // the allocation of the act made to fail: 1 = the first
    bool failed;        // the act showed the out-of-memory box
    long heldBefore;    // blocks held just before the act
    long expectedHeld;  // what a failed run holds once check returns: heldBefore
                        // unless check says otherwise (the act took a block it
                        // was given, or check closed what the act opened)
    bool keeps;         // set by check when the act went on after the box and
                        // what it built stays: the held blocks are not compared
};

// The steps of one out-of-memory test.
struct AllocationFailureSteps {
    std::function<void()> prepare = {};                     // sets up the state each run starts from; may be empty
    std::function<void()> act = {};                         // the operation, run with the failure armed
    std::function<void(AllocationFailureRun&)> check = {};  // looks at what the run left; may be empty
    int limit = 1000;                                       // a failure at allocation `limit` or later fails
                                                            // the test: the act makes fewer than that
};

// 1 while the act of a run is going on: what a test checks on the side of the
// act (a second evaluation of the same formula) then stays out of its way.
extern int AllocationFailureRunning;

// Runs the steps for failAt = 1, 2, ... until a run of act shows no box: after
// a failed run exactly one box was shown, it was "메모리 부족", and the blocks
// held are run.expectedHeld (unless run.keeps). Stops at the first fatal
// failure. Returns the number of failed runs.
int RunEachAllocationFailing(const AllocationFailureSteps& steps);
