#pragma once

namespace net {

// Gives the calling thread an alternate signal stack of its own, unless it has one already, so
// that a handler of a fatal signal (the crash handler's) still runs after the thread overflowed
// its stack. The stack is released when the thread ends. Every thread the process starts calls
// it first; any thread, any number of times.
void UseOwnSignalStack();

}  // namespace net
