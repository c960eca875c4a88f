#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <semaphore>
#include <vector>

namespace jwbase {

// One queued piece of work and who posted it (for ThreadPool::RemoveTasks only).
struct Task {
  std::function<void()> callback;
  const void* owner = nullptr;
};

// A resizable pool of worker threads, each with its own queue; posting picks the least
// loaded worker and an idle worker steals half of the busiest queue. Every operation may be
// called from any thread. The application core holds its pools by shared pointer.
//
// A subclass that overrides Execute must call Stop() in its own destructor: the workers call
// Execute until Stop returns, and they must not reach a half-destroyed object.
class ThreadPool {
 public:
  using Callback = std::function<void()>;

  // One worker: its slot, its queue and the semaphore it sleeps on while idle. Created by
  // Start and destroyed by its own thread when it ends.
  struct TheThread {
    explicit TheThread(int slot) : index(slot) {}

    const int index;
    std::atomic<bool> busy{false};  // a hint for Post, read without a lock
    std::atomic<int> queued{0};     // equal to queue.size() under lock; read without it as a hint
    std::deque<Task> queue;         // guarded by lock
    std::mutex lock;
    std::counting_semaphore<0x7FFFFFFF> wake{0};
  };

  ThreadPool();
  virtual ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Sets the number of workers, growing or shrinking. Negative n, and a call made while Stop
  // runs, are ignored.
  void Start(int n);

  // Queues `callback` on the least loaded worker, at the head of its queue when `front`.
  // Answers false, dropping the callback, when the pool has no workers.
  bool Post(Callback callback, bool front = false, const void* owner = nullptr);

  // Removes every queued, not yet started task posted with `owner`; running tasks go on.
  void RemoveTasks(const void* owner);

  // Discards the queued tasks, lets the running ones finish and returns once every worker
  // thread has ended. Start may be called again afterwards.
  void Stop();

 protected:
  // Runs one task on `worker`'s thread, with no pool or worker lock held.
  virtual void Execute(const Callback& callback, TheThread& worker);

 private:
  void WorkerLoop(TheThread* self);
  void StealLocked(TheThread* self);
  [[nodiscard]] bool EndWorkerIfRetired(TheThread* self);

  std::mutex lock_;
  bool stopping_ = false;  // guarded by lock_
  std::counting_semaphore<0x7FFFFFFF> exit_sem_{0};
  std::atomic<int> thread_count_{0};  // written under lock_, read as a hint
  std::atomic<int> live_count_{0};
  std::atomic<int> pending_{0};
  std::vector<TheThread*> workers_;  // guarded by lock_; a null slot has no worker
};

}  // namespace jwbase
