#pragma once

// Include after any header that uses sigslot: Qt's keywords would clash with its names.
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace jwbase {

// The road back to one thread (the GUI thread): calls posted from any thread run on the thread
// that created the mailbox, in order, through its Qt event loop. Destroying the mailbox (on its
// thread) drops the calls still waiting; a poster must know it is alive, under its own lock.
// The hand-over, the posted event included, goes through a std::mutex, so that race checkers
// see it.
class ThreadMailbox final : public QObject {
  Q_OBJECT

 public:
  ThreadMailbox() = default;
  ~ThreadMailbox() override;

  void Post(std::function<void()> call);

 protected:
  bool event(QEvent* event) override;

 private:
  std::mutex lock_;
  std::deque<std::function<void()>> calls_;  // guarded by lock_
  QEvent* drain_event_ = nullptr;            // guarded by lock_; posted, owned by Qt, not yet run
};

}  // namespace jwbase
