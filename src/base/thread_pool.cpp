#include "base/thread_pool.h"

#include "net/signal_stack.h"

#include <openssl/crypto.h>

#include <memory>
#include <thread>
#include <utility>

namespace jwbase {

ThreadPool::ThreadPool(std::chrono::milliseconds idle_end) : idle_end_(idle_end) {}

ThreadPool::~ThreadPool() { Stop(); }

void ThreadPool::Start(int n) {
  if (n < 0) {
    return;
  }
  std::lock_guard pool(lock_);
  const int old_count = thread_count_.load();
  if (n == old_count || stopping_) {
    return;
  }
  if (n > old_count) {
    if (static_cast<int>(workers_.size()) < n) {
      workers_.resize(n, nullptr);
    }
    thread_count_ = n;
    for (int i = old_count; i < n; ++i) {
      // A slot still holding a worker that was told to end keeps it: the raised count
      // lets it go on.
      if (workers_[i] == nullptr) {
        workers_[i] = new TheThread(i);  // its thread comes with its first task
      }
      if (pending_ > 0) {
        RunWorkerLocked(workers_[i]);  // or at once, to steal from the queues already there
      }
    }
    return;
  }
  thread_count_ = n;
  for (int i = old_count - 1; i >= n; --i) {
    TheThread* worker = workers_[i];
    if (worker == nullptr) {
      continue;
    }
    if (worker->running) {
      worker->wake.release();  // it runs what is left in its queue, then ends
    } else {
      workers_[i] = nullptr;
      delete worker;  // no thread, so nothing queued either
    }
  }
}

void ThreadPool::RunWorkerLocked(TheThread* worker) {
  if (worker->running) {
    return;
  }
  worker->running = true;
  ++live_count_;
  std::thread([this, worker] {
    net::UseOwnSignalStack();
    if (WorkerLoop(worker) == LoopEnd::kRetired) {
      delete worker;  // and with it what is left in its queue
    }
  }).detach();
}

bool ThreadPool::Post(Callback callback, bool front, const void* owner) {
  std::lock_guard pool(lock_);
  const int count = thread_count_.load();
  if (count <= 0) {
    return false;
  }
  TheThread* chosen = nullptr;
  int best_load = 0;
  for (int i = 0; i < count; ++i) {
    TheThread* worker = workers_[i];
    if (worker == nullptr) {
      continue;
    }
    const int load = worker->queued.load(std::memory_order_relaxed) + (worker->busy ? 1 : 0);
    if (chosen == nullptr || load < best_load) {
      chosen = worker;
      best_load = load;
    }
  }
  if (chosen == nullptr) {
    return false;
  }
  {
    std::lock_guard guard(chosen->lock);
    Task task{std::move(callback), owner};
    if (front) {
      chosen->queue.push_front(std::move(task));
    } else {
      chosen->queue.push_back(std::move(task));
    }
    chosen->queued = static_cast<int>(chosen->queue.size());
    if (chosen->queued == 1) {
      chosen->wake.release();
    }
  }
  ++pending_;
  RunWorkerLocked(chosen);
  return true;
}

void ThreadPool::RemoveTasks(const void* owner) {
  if (owner == nullptr) {
    return;
  }
  std::deque<Task> removed;  // released after the locks, so no callback state dies under them
  std::lock_guard pool(lock_);
  for (auto it = workers_.rbegin(); it != workers_.rend(); ++it) {
    TheThread* worker = *it;
    if (worker == nullptr) {
      continue;
    }
    std::lock_guard guard(worker->lock);
    std::deque<Task> all;
    all.swap(worker->queue);
    pending_ -= static_cast<int>(all.size());
    for (auto& task : all) {
      if (task.owner == owner) {
        removed.push_back(std::move(task));
      } else {
        worker->queue.push_back(std::move(task));
      }
    }
    worker->queued = static_cast<int>(worker->queue.size());
    pending_ += worker->queued;
    if (worker->running) {
      worker->wake.release();
    }
  }
}

void ThreadPool::Stop() {
  bool wait = false;
  {
    std::lock_guard pool(lock_);
    stopping_ = true;
    thread_count_ = 0;
    for (auto it = workers_.rbegin(); it != workers_.rend(); ++it) {
      TheThread* worker = *it;
      if (worker == nullptr) {
        continue;
      }
      if (!worker->running) {
        *it = nullptr;
        delete worker;
        continue;
      }
      std::lock_guard guard(worker->lock);
      worker->queued = 0;  // runs nothing more; the worker frees what is left when it ends
      worker->wake.release();
    }
    pending_ = 0;
    // Workers end only under lock_, so the last one releases exit_sem_ exactly once.
    wait = live_count_ > 0;
  }
  if (wait) {
    exit_sem_.acquire();
  }
  // Taking the lock also waits until the last worker has let go of it.
  std::lock_guard pool(lock_);
  stopping_ = false;
}

void ThreadPool::Execute(const Callback& callback, TheThread& /*worker*/) {
  if (callback) {
    callback();
  }
}

void ThreadPool::StealLocked(TheThread* self) {
  TheThread* victim = nullptr;
  int most = 0;
  for (auto it = workers_.rbegin(); it != workers_.rend(); ++it) {
    TheThread* worker = *it;
    if (worker == nullptr || worker == self) {
      continue;
    }
    const int queued = worker->queued.load(std::memory_order_relaxed);
    if (queued > most) {
      victim = worker;
      most = queued;
    }
  }
  if (victim == nullptr) {
    return;
  }
  // Stealers hold lock_, so two of them never take the same pair of worker locks in opposite
  // orders; scoped_lock says so to race checkers as well.
  std::scoped_lock both(victim->lock, self->lock);
  if (victim->queued <= 0) {
    return;
  }
  std::deque<Task> taken;
  taken.swap(victim->queue);
  bool mine = true;
  for (auto& task : taken) {
    (mine ? self->queue : victim->queue).push_back(std::move(task));
    mine = !mine;
  }
  victim->queued = static_cast<int>(victim->queue.size());
  self->queued = static_cast<int>(self->queue.size());
}

ThreadPool::LoopEnd ThreadPool::WorkerLoop(TheThread* self) {
  for (;;) {
    // A worker told to end takes on no more work, stolen or posted.
    if (self->queued == 0 && pending_ > 0 && self->index < thread_count_) {
      std::lock_guard pool(lock_);
      StealLocked(self);
    }
    if (self->queued == 0 && !self->wake.try_acquire_for(idle_end_) && EndIdleThread(self)) {
      return LoopEnd::kIdle;
    }
    self->busy = true;
    while (self->queued > 0) {
      Task task;
      {
        std::lock_guard guard(self->lock);
        if (self->queue.empty() || self->queued == 0) {
          break;
        }
        --pending_;
        task = std::move(self->queue.front());
        self->queue.pop_front();
        self->queued = static_cast<int>(self->queue.size());
      }
      Execute(task.callback, *self);
    }
    self->busy = false;
    if (self->index < thread_count_) {
      continue;
    }
    // A Stop waits for this worker, and the process may end right after it: OpenSSL's state of
    // this thread (the HTTP work of tasks) is let go now, not in the thread's exit after the
    // count, which the end of the process can outrun (the leak checker then reports the state
    // of a thread that was still on its way out).
    OPENSSL_thread_stop();
    if (EndWorkerIfRetired(self)) {
      return LoopEnd::kRetired;
    }
  }
}

bool ThreadPool::EndIdleThread(TheThread* self) {
  std::lock_guard pool(lock_);
  // Post fills the queue under lock_: a task that came meanwhile is seen here.
  if (self->queued > 0 || self->index >= thread_count_) {
    return false;  // work came, or the worker ends for good: the loop goes on and sees to it
  }
  self->running = false;
  --live_count_;
  return true;
}

bool ThreadPool::EndWorkerIfRetired(TheThread* self) {
  {
    std::lock_guard pool(lock_);
    if (self->index < thread_count_) {
      return false;
    }
    workers_[self->index] = nullptr;
    if (--live_count_ == 0 && stopping_) {
      exit_sem_.release();
    }
  }
  return true;
}

}  // namespace jwbase
