#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// In place of a window handle between processes: the number of a message channel.
using WindowHandle = uint32_t;

// Window messages between processes of this user: each channel is a Unix-domain socket named
// after its handle in a folder that only the user may enter. A message carries a code, wParam,
// lParam and, for WM_COPYDATA, the record's bytes; the receiver learns the sender's process id
// from the socket, never from the message.
struct ChannelMessage {
  uint32_t message = 0;
  uint32_t wparam = 0;
  uint32_t lparam = 0;
  std::string data;      // the COPYDATA record (cbData bytes); empty for posted messages
  pid_t sender_pid = 0;  // checked by the kernel (SO_PEERCRED)
};

inline constexpr uint32_t kCopyDataMessage = 0x004A;  // WM_COPYDATA
inline constexpr size_t kMaxCopyDataSize = 1 << 20;

// The receiving end: one per window. Created, dispatched and destroyed on one thread.
class MessageChannel {
  struct PrivateKey {};

 public:
  using Handler = std::function<uint32_t(const ChannelMessage&)>;  // answers the result word

  // A new channel with a fresh handle; null when the socket cannot be made.
  [[nodiscard]] static std::unique_ptr<MessageChannel> Create();
  ~MessageChannel();  // removes the socket, so the handle is no window any more
  MessageChannel(const MessageChannel&) = delete;
  MessageChannel& operator=(const MessageChannel&) = delete;

  [[nodiscard]] WindowHandle handle() const { return handle_; }
  // Readable while a sender waits; for a QSocketNotifier or poll.
  [[nodiscard]] int fd() const { return fd_; }

  // Serves every sender that waits now, without blocking for new ones.
  void Dispatch(const Handler& handler);
  // Waits up to `timeout` for a sender, then serves what waits; false when none came.
  bool WaitAndDispatch(std::chrono::milliseconds timeout, const Handler& handler);

  MessageChannel(PrivateKey, int fd, WindowHandle handle) : fd_(fd), handle_(handle) {}

 private:
  int fd_;
  WindowHandle handle_;
};

// $XDG_RUNTIME_DIR/zarn-windows (or a folder of this user below /tmp), mode 0700.
[[nodiscard]] std::filesystem::path MessageChannelFolder();

// Publishes `channel` under `name` in this user's channel folder, replacing in one step what an
// earlier channel published there; false when the name could not be written.
bool PublishChannel(const MessageChannel& channel, const std::string& name);
// The channel published under `name`, if any; it may be gone by now.
[[nodiscard]] std::optional<WindowHandle> FindPublishedChannel(const std::string& name);
// Removes `name` when it still names `channel`.
void WithdrawChannel(const MessageChannel& channel, const std::string& name);

// Whether `window` names a live channel of this user.
[[nodiscard]] bool IsWindow(WindowHandle window);

// Whether `window` names no channel any more: nobody listens on it. Unlike `IsWindow`, a
// channel whose receiver is too busy to take a new sender now counts as there.
[[nodiscard]] bool WindowGone(WindowHandle window);

// The process that opened the channel `window`, as the socket reports it; nullopt when no live
// channel has that handle.
[[nodiscard]] std::optional<pid_t> WindowProcessId(WindowHandle window);

// WM_COPYDATA sent and waited for: true when the receiver answered within `timeout`, its result
// word in `result` when given. `expected_pid`, when non-zero, refuses a channel opened by any
// other process.
[[nodiscard]] bool SendCopyData(WindowHandle window, uint32_t wparam, const void* data, size_t size,
                                std::chrono::milliseconds timeout, uint32_t* result = nullptr,
                                pid_t expected_pid = 0);

// A posted message: queued on the channel without waiting for it to be handled.
[[nodiscard]] bool PostChannelMessage(WindowHandle window, uint32_t message, uint32_t wparam,
                                      uint32_t lparam, pid_t expected_pid = 0);

}  // namespace platform
