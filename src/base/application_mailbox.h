#pragma once

#include <functional>

namespace jwbase {

// The road back to the application's thread for tasks that run on workers, through a
// ThreadMailbox that the application owns: race checkers see the hand-over, which they do not
// in Qt's own queued calls, and a call posted once the application is gone is dropped.

// Makes the mailbox, once per application. Call it on the application's thread before a worker
// posts; without an application it does nothing.
void PrepareApplicationMailbox();

// Any thread: queues `call` for the application's thread. Dropped when there is no mailbox.
void PostToApplication(std::function<void()> call);

}  // namespace jwbase
