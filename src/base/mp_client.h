#pragma once

#include "platform/message_channel.h"

#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace platform {
class NamedMutex;
}

namespace jwbase {

// Records exchanged with the companion process: fixed-size byte images, little-endian.
inline constexpr size_t kClientInfoSize = 628;
inline constexpr size_t kUserInfoDataSize = 772;
inline constexpr size_t kCloseModelSize = 2056;
using MPClientInfo = std::array<uint8_t, kClientInfoSize>;
using UserInfoData = std::array<uint8_t, kUserInfoDataSize>;
using CloseModel = std::array<uint8_t, kCloseModelSize>;

// Message codes of the companion protocol (WM_USER-based).
enum : uint32_t {
  MP_CLIENT_HELLO = 1125,
  MP_CLIENT_BYE = 1126,
  MP_CLOSE_MODEL = 1128,
  MP_LOGGING_IN = 1130,
  WM_USER_LOGINSUSS = 1132,
  MP_LOGGED_OUT = 1133,
};

// The link to the companion process: a hidden window (a message channel) that finds the
// companion through the "serverinfo.bin" it writes, announces itself, watches it every 10 s
// and says good-bye when destroyed; and the instance and log-in mutex checks. A companion
// counts only when the channel named in the file was opened by the process the file names;
// commands are taken only from that process. UI thread.
class MPClient {
 public:
  explicit MPClient(const char* product_id);
  virtual ~MPClient();
  MPClient(const MPClient&) = delete;
  MPClient& operator=(const MPClient&) = delete;

  // Whether an object serves the window class (the one made with a product identifier).
  [[nodiscard]] static bool RegisterWindowClass();
  // Opens the window, probes once and starts the 10-second probe timer.
  [[nodiscard]] bool CreateClientWindow();
  // True when no other instance of the product runs for this user.
  [[nodiscard]] bool CreateInstanceMutex();
  // True when the log-in mutex of `account_name` is held by another process.
  [[nodiscard]] bool IsUserLoggedInElsewhere(const std::string& account_name) const;
  // The per-account mutex name; Client::LogIn creates its mutex under the same name.
  [[nodiscard]] std::string LoginMutexName(const std::string& account_name) const;

  [[nodiscard]] std::string GetProductId() const;
  [[nodiscard]] MPClientInfo GetClientInfo() const;
  void PostToServer(uint32_t code);

  // One probe of "serverinfo.bin" (also every tick of the timer).
  void CheckServer();
  // The desktop session ends: probing stops for good.
  void EndSession();

  [[nodiscard]] platform::WindowHandle hwnd() const;
  [[nodiscard]] platform::WindowHandle server_hwnd() const { return server_hwnd_; }
  [[nodiscard]] uint32_t server_pid() const { return server_pid_; }
  [[nodiscard]] bool connected() const { return connected_; }
  [[nodiscard]] bool probe_stopped() const { return probe_stopped_; }
  [[nodiscard]] const std::filesystem::path& service_dir() const { return service_dir_; }

 protected:
  // A message that reached the window; answers the result word.
  virtual uint32_t WindowProc(const platform::ChannelMessage& message);
  virtual void OnCloseModel(const CloseModel& /*record*/) {}
  virtual void OnServerLost() {}
  virtual void OnServerFound() {}

  // Whether `message` comes from the companion that accepted this client.
  [[nodiscard]] bool FromServer(const platform::ChannelMessage& message) const;
  [[nodiscard]] bool SendToServer(uint32_t code, const void* data, size_t size,
                                  int timeout_ms) const;

 private:
  std::unique_ptr<platform::MessageChannel> channel_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer probe_timer_;
  platform::WindowHandle server_hwnd_ = 0;
  uint32_t server_pid_ = 0;
  std::filesystem::path service_dir_;
  std::array<char, 100> product_id_{};
  bool probe_stopped_ = false;
  bool connected_ = false;
  std::unique_ptr<platform::NamedMutex> instance_mutex_;
};

}  // namespace jwbase
