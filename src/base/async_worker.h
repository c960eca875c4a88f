#pragma once

#include "base/mutex_proxy.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace jwbase {

class ThreadMailbox;

// Runs one job at a time off the GUI thread as a self-deleting actor and calls WhenDone on
// the GUI thread when a job that was not cancelled is over. Embedded by value in its owner;
// every operation runs on the GUI thread, which must run a Qt event loop.
//
// A job runs on its own thread with its target and the actor's proxy. Before it touches state
// that the GUI side also touches, it takes a ScopedMutexLock on the proxy and treats a null
// target as cancelled. Cancel cannot stop a job that already holds its target: an owner must
// not free state under a running job (hand it over instead, as HttpReqHolder does).
class AsyncWorker {
 public:
  template <class T>
  using Job = std::function<void(std::atomic<T*>& target, const MutexProxy& lock)>;

  // The part of an actor that does not depend on the target type. Owned by the callback that
  // Launch receives; it dies when its thread is done with it.
  class ActorBase {
   public:
    ActorBase(MutexProxy::Record*& slot, AsyncWorker* owner) : lock_(slot), owner_(owner) {}
    virtual ~ActorBase() { lock_.Release(); }
    ActorBase(const ActorBase&) = delete;
    ActorBase& operator=(const ActorBase&) = delete;

    // Detaches the actor from its owner and target; GUI thread, under the lock.
    virtual void Reset() = 0;

    // The thread body: the job, then the completion posted to the owner unless cancelled.
    void Run();

    std::function<void()> after_job;  // run on the job's thread under the lock, when set

   protected:
    virtual void RunJob() = 0;

    MutexProxy lock_;
    AsyncWorker* owner_;  // guarded by the lock; null after a cancel
  };

  template <class T>
  class Actor final : public ActorBase {
   public:
    Actor(Job<T> job, T* target, MutexProxy::Record*& slot, AsyncWorker* owner)
        : ActorBase(slot, owner), target_(target), job_(std::move(job)) {}
    ~Actor() override { job_ = nullptr; }

    void Reset() override {
      target_ = nullptr;
      owner_ = nullptr;
    }

   private:
    void RunJob() override {
      if (job_) {
        job_(target_, lock_);
      }
    }

    std::atomic<T*> target_;  // null after a cancel
    Job<T> job_;
  };

  AsyncWorker();
  ~AsyncWorker();
  AsyncWorker(const AsyncWorker&) = delete;
  AsyncWorker& operator=(const AsyncWorker&) = delete;

  // Cancels the running job, then starts `job` on `target` through Launch.
  template <class T>
  void Run(Job<T> job, T* target) {
    Cancel();
    auto actor = std::make_shared<Actor<T>>(std::move(job), target, lock_.slot(), this);
    current_ = actor.get();
    Post(std::move(actor));
  }

  // Detaches the running actor (it runs to its end but delivers nothing) and drops a
  // completion that is already on its way.
  void Cancel();

  std::function<void()> WhenDone;  // GUI thread, after each job that was not cancelled
  // Starts a job's thread; by default a new detached thread per job.
  std::function<void(std::function<void()> body)> Launch;

 private:
  friend class ActorBase;

  void Post(std::shared_ptr<ActorBase> actor);
  void PostDoneLocked();  // job's thread, under the lock
  void OnActorDone();

  MutexProxy lock_;
  ActorBase* current_ = nullptr;             // guarded by the lock
  std::unique_ptr<ThreadMailbox> delivery_;  // GUI thread; replaced to drop completions
};

// Runs `body` on a new detached thread that the program's exit waits for (see below).
void LaunchDetachedJob(std::function<void()> body);

// Waits until the job threads that the default Launch started have all ended, for at most
// `limit`; true when none is left. A cancelled job ends at its next check.
bool WaitForDetachedJobs(std::chrono::milliseconds limit);

}  // namespace jwbase
