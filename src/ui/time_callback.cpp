#include "ui/time_callback.h"

#include "ui/ui_clock.h"

#include <QObject>
#include <QTimer>
#include <QVariant>

#include <cstdlib>

namespace ui {
namespace {

constexpr char kTimerIdProperty[] = "ui_time_callback_id";

QTimer* FindTimer(const QObject* owner, int id) {
  if (owner == nullptr) {
    return nullptr;
  }
  for (QTimer* timer : owner->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
    const QVariant key = timer->property(kTimerIdProperty);
    if (key.isValid() && key.toInt() == id) {
      return timer;
    }
  }
  return nullptr;
}

void Unkey(QTimer* timer) {
  timer->stop();
  timer->setProperty(kTimerIdProperty, QVariant());
  timer->deleteLater();
}

}  // namespace

void SetTimeCallback(QObject* owner, int delay_ms, std::function<void()> callback, int id) {
  if (owner == nullptr) {
    return;
  }
  KillTimeCallback(owner, id);
  // The timer is the owner's child: destroying the owner destroys the timer and its callback.
  auto* timer = new QTimer(owner);
  timer->setProperty(kTimerIdProperty, id);
  const bool repeat = delay_ms < 0;
  timer->setSingleShot(!repeat);
  timer->setInterval(std::abs(delay_ms));
  auto fire = [timer, repeat, cb = std::move(callback)] {
    if (!repeat) {
      // Unkeyed before the call, so the callback may set the same id again.
      timer->setProperty(kTimerIdProperty, QVariant());
      timer->deleteLater();
    }
    // A copy: the callback may destroy the owner, and with it this lambda's captures.
    if (const std::function<void()> run = cb) {
      run();
    }
  };
  if (ManualClock* clock = ManualClock::Installed()) {
    // A test moves the time by hand: the timer only keys the callback.
    clock->Schedule(timer, static_cast<uint32_t>(std::abs(delay_ms)), repeat, std::move(fire));
    return;
  }
  QObject::connect(timer, &QTimer::timeout, owner, std::move(fire));
  timer->start();
}

void KillTimeCallback(QObject* owner, int id) {
  if (QTimer* timer = FindTimer(owner, id)) {
    Unkey(timer);
  }
}

void KillAllTimeCallbacks(QObject* owner) {
  if (owner == nullptr) {
    return;
  }
  for (QTimer* timer : owner->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (timer->property(kTimerIdProperty).isValid()) {
      Unkey(timer);
    }
  }
}

bool ExistsTimeCallback(const QObject* owner, int id) { return FindTimer(owner, id) != nullptr; }

}  // namespace ui
