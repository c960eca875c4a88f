#include "base/async_worker.h"

#include "base/curl_handles.h"
#include "base/service_settings.h"
#include "base/thread_mailbox.h"
#include "net/signal_stack.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace jwbase {
namespace {

// The job threads of the default Launch, which nobody joins.
struct DetachedJobs {
  std::mutex lock;
  std::condition_variable ended;
  int running = 0;  // guarded by lock
};

// How long the program's exit waits for job threads still ending.
constexpr std::chrono::milliseconds kJobsAtExit{2000};

// Never destroyed: a thread still ending when the program exits counts down on it.
DetachedJobs& Jobs() {
  static auto* jobs = new DetachedJobs;
  return *jobs;
}

// Exit handlers and statics go in the reverse order of their making. Jobs transfer over HTTP,
// and curl's TLS library registers an exit handler that frees its tables: that set-up and the
// settings transfers read are made before the wait is registered, so that exit waits for the
// jobs (a cancelled one ends at its next check) before tearing them down. Before the first job.
void RegisterTheWaitAtExit() {
  static const bool registered = [] {
    InitCurl();
    (void)GetServiceSettings();
    return std::atexit([] { (void)WaitForDetachedJobs(kJobsAtExit); }) == 0;
  }();
  (void)registered;
}

}  // namespace

bool WaitForDetachedJobs(std::chrono::milliseconds limit) {
  DetachedJobs& jobs = Jobs();
  std::unique_lock guard(jobs.lock);
  return jobs.ended.wait_for(guard, limit, [&] { return jobs.running == 0; });
}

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

void LaunchDetachedJob(std::function<void()> body) {
  RegisterTheWaitAtExit();
  DetachedJobs& jobs = Jobs();
  {
    std::lock_guard guard(jobs.lock);
    ++jobs.running;
  }
  std::thread([body = std::move(body), &jobs]() mutable {
    net::UseOwnSignalStack();
    body();
    body = nullptr;  // the job's state goes before the job counts as ended
    std::lock_guard guard(jobs.lock);
    --jobs.running;
    jobs.ended.notify_all();
  }).detach();
}

AsyncWorker::AsyncWorker()
    : Launch(LaunchDetachedJob), delivery_(std::make_unique<ThreadMailbox>()) {}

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
