/*
 * Queues messages for other processes and sends them one at a time from a detached thread. Post
 * and SendCopyData each wrap their arguments in an Item; Push appends it under the mutex, then
 * starts the thread or wakes it, and Run sends from the front of the queue. The sender object and
 * the thread hold the State jointly, so destroying the sender only sets a flag, and the thread
 * drains the queue before it ends.
 */
#include "platform/channel_sender.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

struct ChannelSender::State : std::enable_shared_from_this<ChannelSender::State> {
  struct Item {
    bool copy_data = false;
    WindowHandle target = 0;
    uint32_t message = 0;
    uint32_t wparam = 0;
    uint32_t lparam = 0;
    std::string data;
    pid_t expected_pid = 0;
  };

  // Set by the constructor before the first Push, and only read by the thread, so it needs no
  // lock.
  std::chrono::milliseconds timeout;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Item> queue;  // guarded by mutex
  bool stopping = false;   // guarded by mutex
  bool started = false;    // guarded by mutex; the thread comes with the first message

  void Run() {
    for (;;) {
      Item item;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        // Queued items win over stopping: with two left when the flag is set, the loop sends both
        // and returns on the third pass.
        if (queue.empty()) {
          return;  // stopping, and everything queued has gone out
        }
        item = std::move(queue.front());
        queue.pop_front();
      }
      // The lock is released by now, so a receiver that uses up the whole timeout delays later
      // messages but not a caller in Push.
      if (item.copy_data) {
        (void)platform::SendCopyData(item.target, item.wparam, item.data.data(), item.data.size(),
                                     timeout, nullptr, item.expected_pid);
      } else {
        (void)PostChannelMessage(item.target, item.message, item.wparam, item.lparam,
                                 item.expected_pid);
      }
    }
  }

  void Push(Item item) {
    bool start = false;
    {
      std::lock_guard lock(mutex);
      queue.push_back(std::move(item));
      // Tested and set under one lock, so of two threads pushing at once just one starts the
      // sending thread.
      start = !started;
      started = true;
    }
    if (start) {
      // The thread holds the state by its own reference: it may still wait on a receiver
      // when the sender goes.
      std::thread([state = shared_from_this()] { state->Run(); }).detach();
    } else {
      wake.notify_one();
    }
  }
};

ChannelSender::ChannelSender(std::chrono::milliseconds copy_data_timeout)
    : state_(std::make_shared<State>()) {
  state_->timeout = copy_data_timeout;
}

ChannelSender::~ChannelSender() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_one();
}

void ChannelSender::Post(WindowHandle target, uint32_t message, uint32_t wparam, uint32_t lparam,
                         pid_t expected_pid) {
  state_->Push({.target = target,
                .message = message,
                .wparam = wparam,
                .lparam = lparam,
                .expected_pid = expected_pid});
}

void ChannelSender::SendCopyData(WindowHandle target, uint32_t wparam, std::string data,
                                 pid_t expected_pid) {
  state_->Push({.copy_data = true,
                .target = target,
                .message = kCopyDataMessage,
                .wparam = wparam,
                .data = std::move(data),
                .expected_pid = expected_pid});
}

}  // namespace platform
