// The tests' message pump: PumpMessages, PumpUntil and their handler.
#include "tests/common/message_pump.h"

// Drains the thread's message queue through a replaceable handler. PumpUntil alternates short
// PumpMessages runs with tests of its condition, so both use the handler set last.
static void TranslateAndDispatch(MSG* message)
{
    TranslateMessage(message);
    DispatchMessageW(message);
}

static QueuedMessageHandler Handler = TranslateAndDispatch;

void SetQueuedMessageHandler(QueuedMessageHandler handler)
{
    Handler = handler ? handler : TranslateAndDispatch;
}

void PumpMessages(int milliseconds)
{
    DWORD start = GetTickCount();
    MSG message;
    while ((int)(GetTickCount() - start) < milliseconds && PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
        Handler(&message);
    }
}

bool PumpUntil(const std::function<bool()>& condition, int milliseconds)
{
    DWORD start = GetTickCount();
    for (;;) {
        PumpMessages(50);
        if (condition()) return true;
        if ((int)(GetTickCount() - start) >= milliseconds) return false;
        // The 10 ms limit gets the condition tested again even when no message arrives.
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
}
