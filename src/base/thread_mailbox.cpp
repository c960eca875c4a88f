#include "base/thread_mailbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <memory>
#include <utility>

namespace jwbase {
namespace {

// The one event a mailbox posts to itself: "calls are waiting".
const QEvent::Type kDrainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Qt guards its posted-event lists with locks a race checker cannot see. One lock of ours
// around every post, whichever mailbox makes it, orders concurrent posters for the checker too.
std::mutex& PostLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

ThreadMailbox::~ThreadMailbox() {
  // Qt deletes a waiting drain event with this object; the lock orders that after the poster
  // made it.
  std::lock_guard guard(lock_);
}

void ThreadMailbox::Post(std::function<void()> call) {
  std::unique_ptr<QEvent> drain;
  {
    std::lock_guard guard(lock_);
    if (calls_.empty()) {
      drain = std::make_unique<QEvent>(kDrainEvent);
      drain_event_ = drain.get();
    }
    calls_.push_back(std::move(call));
  }
  if (drain) {
    const std::lock_guard post_guard(PostLock());
    QCoreApplication::postEvent(this, drain.release());  // Qt owns the event from here
  }
}

bool ThreadMailbox::event(QEvent* event) {
  // The drain event is made on the poster's thread: it is known by its address, compared under
  // the lock, and never read here, so that nothing of it is touched before the lock orders it.
  std::deque<std::function<void()>> calls;
  bool drain = false;
  {
    std::lock_guard guard(lock_);
    drain = event == drain_event_;
    if (drain) {
      drain_event_ = nullptr;
      calls.swap(calls_);
    }
  }
  if (!drain) {
    return QObject::event(event);
  }
  // A call may destroy this mailbox (its owner went away): the rest then goes with `calls`.
  QPointer<ThreadMailbox> alive(this);
  for (auto& call : calls) {
    if (!alive) {
      break;
    }
    call();
  }
  return true;
}

}  // namespace jwbase
