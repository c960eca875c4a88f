#pragma once

#include <atomic>
#include <chrono>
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
// A worker's thread runs only while the worker has work: it is started by the first task
// posted to the worker and ends after an idle while (kIdleEnd) without one, so that an idle pool
// holds no thread whatever its size. The worker itself (its slot and queue) stays until a shrink or
// Stop.
//
// A subclass that overrides Execute must call Stop() in its own destructor: the workers call
// Execute until Stop returns, and they must not reach a half-destroyed object.
class ThreadPool {
 public:
  using Callback = std::function<void()>;

  // How long a worker's thread waits for work before it ends.
  static constexpr std::chrono::milliseconds kIdleEnd{60'000};

  // One worker: its slot, its queue and the semaphore it sleeps on while idle. Created by
  // Start; destroyed by its own thread when it ends for a shrink or Stop, or by the pool when
  // no thread runs it then.
  struct TheThread {
    explicit TheThread(int slot) : index(slot) {}

    const int index;
    bool running = false;           // guarded by the pool's lock: a thread runs this worker
    std::atomic<bool> busy{false};  // a hint for Post, read without a lock
    std::atomic<int> queued{0};     // equal to queue.size() under lock; read without it as a hint
    std::deque<Task> queue;         // guarded by lock
    std::mutex lock;
    std::counting_semaphore<0x7FFFFFFF> wake{0};
  };

  explicit ThreadPool(std::chrono::milliseconds idle_end = kIdleEnd);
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
  void RunWorkerLocked(TheThread* worker);  // starts the thread of a worker that has none
  // How a worker's thread ended: idle, its worker stays in the pool; or retired by a shrink
  // or Stop, its worker is the thread's to free.
  enum class LoopEnd { kIdle, kRetired };
  LoopEnd WorkerLoop(TheThread* self);
  void StealLocked(TheThread* self);
  [[nodiscard]] bool EndWorkerIfRetired(TheThread* self);
  // After idle_end_ without work: true when the thread ends (the worker stays, without thread).
  [[nodiscard]] bool EndIdleThread(TheThread* self);

  const std::chrono::milliseconds idle_end_;
  std::mutex lock_;
  bool stopping_ = false;  // guarded by lock_
  std::counting_semaphore<0x7FFFFFFF> exit_sem_{0};
  std::atomic<int> thread_count_{0};  // written under lock_, read as a hint
  std::atomic<int> live_count_{0};    // the workers' threads that have not ended
  std::atomic<int> pending_{0};
  std::vector<TheThread*> workers_;  // guarded by lock_; a null slot has no worker
};

}  // namespace jwbase
