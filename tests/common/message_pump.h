// The one message pump of the tests: every queued message of the thread is
// handed to the pump's handler (translated and dispatched unless a harness
// installs the program's own loop step) for at most a given time.
#pragma once

#include <windows.h>

#include <functional>

// What the pump does with each message it takes from the queue.
typedef void (*QueuedMessageHandler)(MSG* message);
// Makes the pump hand every message to `handler`; NULL puts back
// TranslateMessage and DispatchMessage.
void SetQueuedMessageHandler(QueuedMessageHandler handler);

// Handles every queued message for at most `milliseconds`, returning as soon
// as the queue is empty.
void PumpMessages(int milliseconds = 200);
// Pumps until the condition holds; false when it did not within `milliseconds`.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 10000);
