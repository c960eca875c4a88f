#pragma once

#include <QObject>

#include <functional>

namespace ctrls {

// Runs a callback once activity has calmed down: after `quiet_ms` without a new Post, or at the
// latest `max_ms` after the first post not yet served. One per user object; UI thread. The
// pending call dies with the object.
class DelayCall {
 public:
  DelayCall() = default;
  ~DelayCall();
  DelayCall(const DelayCall&) = delete;
  DelayCall& operator=(const DelayCall&) = delete;

  void Post(int quiet_ms, int max_ms, std::function<void()> callback);
  [[nodiscard]] bool IsPending() const { return quiet_pending_ || deadline_pending_; }

 private:
  enum Timer { kQuiet = 0, kDeadline = 1 };
  void Fire(Timer timer);

  QObject timers_;  // owns the two time callbacks
  std::function<void()> callback_;
  bool quiet_pending_ = false;
  bool deadline_pending_ = false;
};

}  // namespace ctrls
