/*
 * Keeps one process-wide pointer to a mailbox owned by a child object of the application.
 * Preparing sets the pointer, the child's destruction clears it, and posting reads it, all under
 * one lock.
 */
#include "base/application_mailbox.h"

#include "base/thread_mailbox.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <mutex>
#include <utility>

namespace jwbase {
namespace {

std::mutex& MailboxLock() {
  static std::mutex lock;
  return lock;
}

ThreadMailbox* application_mailbox = nullptr;  // guarded by MailboxLock()

// A child of the application: the mailbox goes with it, on its thread, and posters stop first.
class MailboxHolder final : public QObject {
 public:
  explicit MailboxHolder(QCoreApplication* app) : QObject(app) {
    std::lock_guard guard(MailboxLock());
    application_mailbox = mailbox_.get();
  }
  ~MailboxHolder() override {
    // This body runs before mailbox_ is destroyed, so a Post in progress finishes first and later
    // ones find null.
    std::lock_guard guard(MailboxLock());
    application_mailbox = nullptr;
  }
  MailboxHolder(const MailboxHolder&) = delete;
  MailboxHolder& operator=(const MailboxHolder&) = delete;

 private:
  std::unique_ptr<ThreadMailbox> mailbox_ = std::make_unique<ThreadMailbox>();
};

}  // namespace

void PrepareApplicationMailbox() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() != app->thread()) {
    return;
  }
  {
    std::lock_guard guard(MailboxLock());
    if (application_mailbox != nullptr) {
      return;
    }
  }
  // The lock must be free by now: the constructor takes it again, and std::mutex is not recursive.
  new MailboxHolder(app);  // owned by the application
}

void PostToApplication(std::function<void()> call) {
  std::lock_guard guard(MailboxLock());
  if (application_mailbox != nullptr) {
    application_mailbox->Post(std::move(call));
  }
}

}  // namespace jwbase
