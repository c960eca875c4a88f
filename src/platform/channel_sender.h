#pragma once

#include "platform/message_channel.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Posted and COPYDATA messages to other processes' channels, sent in order from a thread of
// its own, started with the first message, so that the thread that makes them (a UI thread)
// never waits for a slow or silent receiver. Each message is tried once; one that fails or
// times out is lost.
class ChannelSender {
 public:
  // `copy_data_timeout` bounds the wait for each COPYDATA answer.
  explicit ChannelSender(std::chrono::milliseconds copy_data_timeout = kDefaultCopyDataTimeout);
  // Returns at once: what is queued still goes out, from the thread, which then ends.
  ~ChannelSender();
  ChannelSender(const ChannelSender&) = delete;
  ChannelSender& operator=(const ChannelSender&) = delete;

  static constexpr std::chrono::milliseconds kDefaultCopyDataTimeout{10000};

  // `expected_pid`, when non-zero, refuses a channel opened by any other process.
  void Post(WindowHandle target, uint32_t message, uint32_t wparam, uint32_t lparam,
            pid_t expected_pid);
  void SendCopyData(WindowHandle target, uint32_t wparam, std::string data, pid_t expected_pid);

  struct State;  // shared with the sending thread, which may outlive this object

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform
