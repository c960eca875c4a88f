#include "base/thread_mailbox.h"

#include <utility>

namespace jwbase {

void ThreadMailbox::Post(std::function<void()> call) {
  bool first = false;
  {
    std::lock_guard guard(lock_);
    first = calls_.empty();
    calls_.push_back(std::move(call));
  }
  if (first) {
    QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
  }
}

void ThreadMailbox::Drain() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard guard(lock_);
    calls.swap(calls_);
  }
  // A call may destroy this mailbox (its owner went away): the rest then goes with `calls`.
  QPointer<ThreadMailbox> alive(this);
  for (auto& call : calls) {
    if (!alive) {
      return;
    }
    call();
  }
}

}  // namespace jwbase
