#include "ui/time_callback.h"

#include "ui/ui_clock.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <cstdlib>

namespace ui {
namespace {

// The timer of one (owner, id). Made on first use and kept, unarmed between uses, until the
// owner goes: a callback set again and again (a deferred layout on every change) reuses it
// and costs no allocation. Each arming takes a new ticket, so a run queued for an earlier
// arming (a timeout already posted, a manual-clock entry) finds itself stale and does nothing.
class CallbackTimer : public QTimer {
 public:
  CallbackTimer(QObject* owner, int id) : QTimer(owner), id_(id) {
    connect(this, &QTimer::timeout, this, [this] { Fire(ticket_); });
  }

  [[nodiscard]] int id() const { return id_; }
  [[nodiscard]] bool armed() const { return armed_; }

  void Arm(int delay_ms, std::function<void()> callback) {
    stop();
    ++ticket_;
    armed_ = true;
    repeat_ = delay_ms < 0;
    callback_ = std::move(callback);
    const int interval = std::abs(delay_ms);
    if (ManualClock* clock = ManualClock::Installed()) {
      // A test moves the time by hand: the clock runs the callback, the timer only keys it.
      const uint64_t ticket = ticket_;
      clock->Schedule(
          this, static_cast<uint32_t>(interval), repeat_,
          [this, ticket] { return armed_ && ticket_ == ticket; }, [this, ticket] { Fire(ticket); });
      return;
    }
    setSingleShot(!repeat_);
    setInterval(interval);
    start();
  }

  void Disarm() {
    stop();
    ++ticket_;
    armed_ = false;
    callback_ = nullptr;
  }

 private:
  void Fire(uint64_t ticket) {
    if (!armed_ || ticket != ticket_) {
      return;
    }
    // The callback runs from a copy (moved out for a one-shot): it may set this id again,
    // kill it, or destroy the owner and with it this timer.
    std::function<void()> run;
    if (repeat_) {
      run = callback_;
    } else {
      armed_ = false;
      run = std::move(callback_);
      callback_ = nullptr;
    }
    if (run) {
      run();
    }
  }

  const int id_;
  uint64_t ticket_ = 0;
  bool armed_ = false;
  bool repeat_ = false;
  std::function<void()> callback_;
};

CallbackTimer* FindTimer(const QObject* owner, int id) {
  if (owner == nullptr) {
    return nullptr;
  }
  for (QObject* child : owner->children()) {
    auto* timer = dynamic_cast<CallbackTimer*>(child);
    if (timer != nullptr && timer->id() == id) {
      return timer;
    }
  }
  return nullptr;
}

}  // namespace

void SetTimeCallback(QObject* owner, int delay_ms, std::function<void()> callback, int id) {
  if (owner == nullptr) {
    return;
  }
  // The timer is the owner's child: destroying the owner destroys the timer and its callback.
  CallbackTimer* timer = FindTimer(owner, id);
  if (timer == nullptr) {
    timer = new CallbackTimer(owner, id);
  }
  timer->Arm(delay_ms, std::move(callback));
}

void KillTimeCallback(QObject* owner, int id) {
  if (CallbackTimer* timer = FindTimer(owner, id)) {
    timer->Disarm();
  }
}

void KillAllTimeCallbacks(QObject* owner) {
  if (owner == nullptr) {
    return;
  }
  for (QObject* child : owner->children()) {
    if (auto* timer = dynamic_cast<CallbackTimer*>(child)) {
      timer->Disarm();
    }
  }
}

bool ExistsTimeCallback(const QObject* owner, int id) {
  const CallbackTimer* timer = FindTimer(owner, id);
  return timer != nullptr && timer->armed();
}

}  // namespace ui
