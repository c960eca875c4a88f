/*
 * Serves a message channel from a thread of its own and keeps a copy of each message it is handed,
 * so that a test can look at what was sent. The thread appends to received_ under mutex_, and the
 * test reads copies through the same lock. Destruction sets stop_ and joins before any member
 * goes.
 */
#pragma once

#include "platform/message_channel.h"
#include "support/wait_until.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testing_support {

// The companion process as far as the client can tell: a window served on its own thread.
class FakeCompanion {
 public:
  FakeCompanion() : channel_(platform::MessageChannel::Create()) {
    // Started in the body, when mutex_ and received_ are built, since the thread uses them at
    // once.
    thread_ = std::thread([this] {
      while (!stop_) {
        channel_->WaitAndDispatch(std::chrono::milliseconds(10),
                                  [this](const platform::ChannelMessage& message) {
                                    std::lock_guard lock(mutex_);
                                    received_.push_back(message);
                                    return 1u;
                                  });
      }
    });
  }
  ~FakeCompanion() {
    stop_ = true;
    thread_.join();
  }
  platform::WindowHandle handle() const { return channel_->handle(); }
  std::vector<platform::ChannelMessage> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  bool WaitForCount(size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
    // received() takes mutex_ itself, so the lock must not be held here; more messages than
    // `count` also pass.
    return testing_support::WaitUntilProcessingEvents([&] { return received().size() >= count; },
                                                      deadline);
  }

 private:
  std::unique_ptr<platform::MessageChannel> channel_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<platform::ChannelMessage> received_;  // guarded by mutex_
  std::thread thread_;                              // last: stops first
};

}  // namespace testing_support
