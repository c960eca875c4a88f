#pragma once
// Timing the UI thread's event loop a turn at a time, on the wall clock and on the thread's own
// CPU clock: on a shared machine the scheduler can stretch one turn's wall time far past the
// work done in it, so a turn over a frame is judged by both.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <time.h>

#include <algorithm>

namespace bench_support {

inline double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The longest turns seen, in ms.
struct LongestTurn {
  double wall_ms = 0;
  double cpu_ms = 0;

  void Add(const LongestTurn& turn) {
    wall_ms = std::max(wall_ms, turn.wall_ms);
    cpu_ms = std::max(cpu_ms, turn.cpu_ms);
  }
};

// Runs one turn of the event loop; answers how long it took.
inline LongestTurn TimedTurn() {
  QElapsedTimer wall;
  wall.start();
  const double cpu_start = ThreadCpuMs();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return {static_cast<double>(wall.nsecsElapsed()) / 1e6, ThreadCpuMs() - cpu_start};
}

}  // namespace bench_support
