#pragma once

#include <cstdint>

namespace jwbase {

// Marks for the start-up benchmark (bench/app): when the environment variable
// ZARN_EVENT_TRACE_FOR_TESTING names a file, each mark appends a line "<ns> <event> <value>"
// to it at once, <ns> being the monotonic clock that other processes read too. Without it a
// mark costs one test of a flag. Any thread.
[[nodiscard]] bool EventTraceOn();
void TraceEvent(const char* event, int64_t value = 0);

}  // namespace jwbase
