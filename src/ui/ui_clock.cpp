#include "ui/ui_clock.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <map>

namespace ui {
namespace {

ManualClock* installed_clock = nullptr;

}  // namespace

uint32_t TickCount() {
  if (installed_clock != nullptr) {
    return installed_clock->now();
  }
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

struct ManualClock::Queue {
  struct Entry {
    QPointer<QObject> timer;
    uint32_t period = 0;
    bool repeat = false;
    std::function<bool()> live;
    std::function<void()> fire;
  };
  uint64_t sequence = 0;
  std::multimap<std::pair<uint64_t, uint64_t>, Entry> entries;  // by (due, order of setting)
};

ManualClock::ManualClock(uint32_t start_ms) : now_(start_ms), queue_(std::make_unique<Queue>()) {
  assert(installed_clock == nullptr);
  installed_clock = this;
}

ManualClock::~ManualClock() { installed_clock = nullptr; }

ManualClock* ManualClock::Installed() { return installed_clock; }

void ManualClock::Schedule(QObject* timer, uint32_t delay_ms, bool repeat,
                           std::function<bool()> live, std::function<void()> fire) {
  // A repeating callback of period 0 would never let the time move; the system's timers also
  // give such a callback at most one run per pass.
  const uint32_t period = repeat ? std::max<uint32_t>(delay_ms, 1) : delay_ms;
  queue_->entries.emplace(std::make_pair(now_ + period, queue_->sequence++),
                          Queue::Entry{timer, period, repeat, std::move(live), std::move(fire)});
}

void ManualClock::Advance(uint32_t ms) {
  const uint64_t target = now_ + ms;
  auto& entries = queue_->entries;
  while (!entries.empty() && entries.begin()->first.first <= target) {
    auto node = entries.extract(entries.begin());
    Queue::Entry& entry = node.mapped();
    // A killed or replaced callback, or one whose owner is gone.
    if (entry.timer.isNull() || !entry.live()) {
      continue;
    }
    now_ = std::max<uint64_t>(node.key().first, now_);
    if (entry.repeat) {
      Schedule(entry.timer, entry.period, true, entry.live, entry.fire);
    }
    const std::function<void()> fire = entry.fire;
    fire();
  }
  now_ = target;
}

}  // namespace ui
