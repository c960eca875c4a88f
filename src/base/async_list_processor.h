#pragma once

#include "base/async_worker.h"
#include "base/thread_mailbox.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace jwbase {

// Serves a queue of request keys one at a time on a worker thread of its own: WhenProcess turns
// a key into a value there, and WhenDone receives both on the GUI thread. A list handed in later
// is served, in the order given, before the keys that were pending; a key is never queued twice;
// the worker rests `interval` milliseconds after each item, so that a burst of requests does not
// saturate the machine or the network. A run's thread ends when the queue runs empty.
//
// Process, Remove, Stop and the destructor run on the GUI thread, which runs a Qt event loop.
template <class Key, class Value, class Hash = std::hash<Key>>
class AsyncListProcessor {
 public:
  AsyncListProcessor()
      : state_(std::make_shared<State>()), delivery_(std::make_unique<ThreadMailbox>()) {
    state_->owner = this;
    state_->delivery = delivery_.get();
  }
  ~AsyncListProcessor() {
    Stop();
    std::lock_guard guard(state_->lock);
    state_->owner = nullptr;
    state_->delivery = nullptr;  // the worker's last look finds nobody to post to
  }
  AsyncListProcessor(const AsyncListProcessor&) = delete;
  AsyncListProcessor& operator=(const AsyncListProcessor&) = delete;

  // GUI thread: the key and the value of each item served.
  std::function<void(const Key& key, const Value& value)> WhenDone;
  // Worker thread: fills the empty value of one key. It receives nothing but its arguments and
  // must touch nothing else; a run takes the step that is set when it starts.
  std::function<void(const Key& key, Value& value)> WhenProcess;

  // Queues `keys` (served first, in their order; a pending key given again moves along with
  // them; the key in progress is left out) and starts a run when none is active.
  void Process(const std::vector<Key>& keys) {
    const std::unordered_set<Key, Hash> given(keys.begin(), keys.end());
    std::optional<uint64_t> start;
    {
      std::lock_guard guard(state_->lock);
      std::vector<Key> queue;
      queue.reserve(state_->queue.size() + keys.size());
      for (auto& key : state_->queue) {
        if (given.count(key) == 0) {
          queue.push_back(std::move(key));
        }
      }
      for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        if (!state_->current || !(*it == *state_->current)) {
          queue.push_back(*it);  // the last element is served next
        }
      }
      state_->queue = std::move(queue);
      if (!state_->running && !state_->queue.empty()) {
        ++state_->run;  // a result of the previous run still on its way is dropped
        state_->running = true;
        state_->process = WhenProcess;
        start = state_->run;
      }
    }
    if (start) {
      LaunchDetachedJob([state = state_, run = *start] { WorkLoop(*state, run); });
    }
  }

  // Drops the pending occurrence of `key` that would be served last; the key in progress is not
  // affected.
  void Remove(const Key& key) {
    std::lock_guard guard(state_->lock);
    auto& queue = state_->queue;
    const auto it = std::find(queue.begin(), queue.end(), key);
    if (it != queue.end()) {
      queue.erase(it);
    }
  }

  // Back to idle at once: the queue is emptied, and nothing more is delivered, neither the item
  // in progress (its step runs to its end) nor results already posted.
  void Stop() {
    std::lock_guard guard(state_->lock);
    state_->running = false;
    ++state_->run;
    state_->queue.clear();
    state_->current.reset();
  }

  void set_interval(std::chrono::milliseconds interval) {
    std::lock_guard guard(state_->lock);
    state_->interval = interval;
  }
  [[nodiscard]] bool running() const {
    std::lock_guard guard(state_->lock);
    return state_->running;
  }

 private:
  // What the GUI side and the worker share; the worker holds its own reference, so that the
  // processor may go while a step runs.
  struct State {
    mutable std::mutex lock;
    std::vector<Key> queue;                           // guarded by lock; the last is served next
    std::optional<Key> current;                       // guarded by lock; the key in progress
    bool running = false;                             // guarded by lock
    std::chrono::milliseconds interval{20};           // guarded by lock
    uint64_t run = 0;                                 // guarded by lock; the run that may deliver
    std::function<void(const Key&, Value&)> process;  // guarded by lock
    AsyncListProcessor* owner = nullptr;              // guarded by lock; null once it is gone
    ThreadMailbox* delivery = nullptr;                // guarded by lock; the owner's mailbox
  };

  // The worker thread of run `run`; it ends as soon as a later run or a stop replaced it.
  static void WorkLoop(State& state, uint64_t run) {
    for (;;) {
      Key key;
      std::function<void(const Key&, Value&)> process;
      {
        std::lock_guard guard(state.lock);
        if (state.run != run) {
          return;
        }
        if (state.queue.empty()) {
          state.running = false;
          return;
        }
        key = std::move(state.queue.back());
        state.queue.pop_back();
        state.current = key;
        process = state.process;
      }
      Value value{};
      if (process) {
        try {
          process(key, value);
        } catch (...) {
          // A failing step delivers what it left in the value, as any other.
        }
      }
      std::chrono::milliseconds interval{};
      {
        std::lock_guard guard(state.lock);
        if (state.run != run || state.delivery == nullptr) {
          return;  // stopped meanwhile: the result is dropped
        }
        state.current.reset();
        interval = state.interval;
        state.delivery->Post([owner = state.owner, run, key = std::move(key),
                              value = std::move(value)] { owner->Deliver(run, key, value); });
      }
      std::this_thread::sleep_for(interval);
    }
  }

  // GUI thread: the end of one item of run `run`, unless a stop or a later run came since.
  void Deliver(uint64_t run, const Key& key, const Value& value) {
    {
      std::lock_guard guard(state_->lock);
      if (run != state_->run) {
        return;
      }
    }
    const auto done = WhenDone;  // a copy: the completion may destroy this processor
    if (done) {
      done(key, value);
    }
  }

  std::shared_ptr<State> state_;
  // Its posted calls reach this object; destroying it with the object drops them.
  std::unique_ptr<ThreadMailbox> delivery_;
};

}  // namespace jwbase
