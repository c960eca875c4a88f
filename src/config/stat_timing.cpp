/*
 * Measures durations in milliseconds by marking a key twice: the first mark starts the timer, the
 * second stops it. While a mark runs, its ticks hold the start time; once stopped, they hold the
 * elapsed time. MarkSingle keeps one mark per key, MarkMulti one per object under a key.
 */
#include "config/stat_timing.h"

#include <chrono>

namespace jwbase {
namespace {

int64_t NowTicks() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Starts a fresh mark, or stops a running one; a stopped mark stays as it is.
void Advance(StatTimingImpl::Mark& mark) {
  if (!mark.stopped) {
    // Started at 5000 and stopped at 5300, the mark becomes 300.
    mark = {NowTicks() - mark.ticks, true};
  }
}

}  // namespace

void StatTimingImpl::MarkSingle(const std::string& key) {
  if (!StartsWith(key, "stat-s.")) {
    return;
  }
  const auto it = timers.find(key);
  if (it == timers.end() || !std::holds_alternative<Mark>(it->second)) {
    Record(key, {NowTicks(), false});
    return;
  }
  Mark mark = std::get<Mark>(it->second);
  Advance(mark);
  Record(key, mark);
}

void StatTimingImpl::MarkMulti(const std::string& key, const void* object) {
  if (!StartsWith(key, "stat-m.")) {
    return;
  }
  auto& timer = timers[key];
  // A key holding another kind of value, or just created, starts over with an empty set of marks.
  if (!std::holds_alternative<ObjectMarks>(timer)) {
    timer = ObjectMarks{};
  }
  auto& marks = std::get<ObjectMarks>(timer);
  const auto it = marks.find(object);
  if (it == marks.end()) {
    marks.emplace(object, Mark{NowTicks(), false});
  } else {
    Advance(it->second);
  }
}

void StatTimingImpl::Record(const std::string& key, const Mark& mark) { timers[key] = mark; }

StatTimingImpl& StatTiming() {
  static StatTimingImpl store;
  return store;
}

}  // namespace jwbase
