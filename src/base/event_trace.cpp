#include "base/event_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace jwbase {
namespace {

// The trace file, opened at the first mark; -1 when none is asked for.
int TraceFile() {
  static const int fd = [] {
    const char* path = std::getenv("ZARN_EVENT_TRACE_FOR_TESTING");
    return path == nullptr || *path == '\0'
               ? -1
               : ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }();
  return fd;
}

}  // namespace

bool EventTraceOn() { return TraceFile() >= 0; }

void TraceEvent(const char* event, int64_t value) {
  const int fd = TraceFile();
  if (fd < 0) {
    return;
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[128];
  const int length = std::snprintf(line, sizeof line, "%lld %s %lld\n",
                                   static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                                   event, static_cast<long long>(value));
  if (length > 0) {
    // One write per line on an O_APPEND file: lines of several threads never mix.
    (void)!::write(fd, line, static_cast<size_t>(std::min<int>(length, sizeof line - 1)));
  }
}

}  // namespace jwbase
