#include "base/async_worker.h"

#include "base/thread_mailbox.h"
#include "net/signal_stack.h"

#include <thread>

namespace jwbase {

void AsyncWorker::ActorBase::Run() {
  try {
    RunJob();
  } catch (...) {
    // A failing job still completes: its owner learns the outcome from the target.
  }
  ScopedMutexLock guard(lock_);
  if (owner_ != nullptr) {
    owner_->current_ = nullptr;
    owner_->PostDoneLocked();
  }
  if (after_job) {
    after_job();
  }
}

AsyncWorker::AsyncWorker()
    : Launch([](std::function<void()> body) {
        std::thread([body = std::move(body)] {
          net::UseOwnSignalStack();
          body();
        }).detach();
      }),
      delivery_(std::make_unique<ThreadMailbox>()) {}

AsyncWorker::~AsyncWorker() {
  Cancel();
  lock_.Release();
}

void AsyncWorker::Cancel() {
  ScopedMutexLock guard(lock_);
  if (current_ != nullptr) {
    current_->Reset();
    current_ = nullptr;
  }
  // Destroying the mailbox drops the completions already posted to it.
  delivery_ = std::make_unique<ThreadMailbox>();
}

void AsyncWorker::Post(std::shared_ptr<ActorBase> actor) {
  if (Launch) {
    Launch([actor = std::move(actor)] { actor->Run(); });
  }
}

void AsyncWorker::PostDoneLocked() {
  delivery_->Post([this] { OnActorDone(); });
}

void AsyncWorker::OnActorDone() {
  {
    // Frees the shared record when no actor holds it any more, so the next Run starts fresh.
    ScopedMutexLock guard(lock_);
  }
  // A copy: the callback may destroy this worker's owner, and with it WhenDone.
  const auto done = WhenDone;
  if (done) {
    done();
  }
}

}  // namespace jwbase
