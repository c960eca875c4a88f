#pragma once

#include "platform/browser_protocol.h"
#include "platform/message_channel.h"
#include "platform/process_handle.h"

#include <QColor>
#include <QWidget>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace platform {
class ChannelSender;
}

namespace ctrls {

// Shows a web page over its own rectangle without a browser in this process: opening the
// control (showing its window) starts the browser host program, whose borderless popup the
// control keeps over itself through window messages; the host's page events come back to the
// callbacks below, on the UI thread. Only the process the control started is listened to.
class BrowserCtrl : public QWidget {
 public:
  enum CommandStateChangeType { CSC_NAVIGATEFORWARD = 1, CSC_NAVIGATEBACK = 2 };
  // The time callback that checks every second that the attached host still lives. It runs
  // from the first host's attach until a host was found gone: before, there is nothing to
  // check.
  static constexpr int kAlivePollId = 1;

  explicit BrowserCtrl(QWidget* parent = nullptr);
  ~BrowserCtrl() override;

  std::function<void()> WhenHostClosed;
  std::function<void(const std::string& url, uint32_t flags)> WhenNewWindow;
  // Runs after the control has kept the flag and called WhenCanGoBack / WhenCanGoForward.
  std::function<void(int type, bool enabled)> WhenCommandStateChange;
  std::function<void(bool)> WhenCanGoBack;
  std::function<void(bool)> WhenCanGoForward;
  std::function<void()> WhenNavigating;
  std::function<void(const std::string&)> WhenNavigateComplete;
  std::function<void(const std::string&)> WhenDocumentCookie;
  std::function<void(const std::string&)> WhenResponseCookies;
  std::function<void(const std::string&)> WhenDocumentComplete;
  std::function<void(const std::string&)> WhenTitle;
  std::function<void(const std::string&)> WhenFavIcon;
  std::function<void(int width, int height)> WhenFlashRect;
  std::function<void(const std::string& url, const std::string& frame, int status)>
      WhenNavigateError;
  std::function<void(int width, int height)> WhenBodySize;
  std::function<void(const std::string&)> WhenCookieReply;
  std::function<void(const std::string&)> WhenRequestUrl;
  std::function<void(const std::string&)> WhenGameUrl;

  // Before a host attaches the URL waits (the last one wins); afterwards it goes at once.
  void Navigate(const std::string& url);
  void Refresh();
  void RequestBodyInfo();  // answered through WhenBodySize
  // Read when a host attaches.
  void SetBrowserFlags(int flags) { host_ui_flags_ = flags; }
  void SetPageFlags(int flags) { scroll_flags_ = flags; }
  void SetCookieText(std::string text) { cookie_text_ = std::move(text); }
  void SetModeWord(int mode) { mode_word_ = mode; }
  void SetMute(bool mute) { sound_on_ = !mute; }
  void EnableDelayedTimer() { flash_top_most_ = true; }
  // Keeps the host's popup above other windows (or not); sent now and to a host that attaches.
  void SetTopMost(bool on);
  [[nodiscard]] bool top_most() const { return top_most_; }
  void SetBackground(QColor color);

  // A COPYDATA command to the attached host, from the sending thread; false for a null text
  // or without a host.
  bool SendCommand(const char* text, int code, int data);

  [[nodiscard]] bool CanGoBack() const { return can_go_back_; }
  [[nodiscard]] bool CanGoForward() const { return can_go_forward_; }

  // Test seams: another host program, the COPYDATA time-out, the control's own window handle
  // and the host's process.
  void SetHostProgramForTesting(std::filesystem::path program) { host_program_ = program; }
  void SetCopyDataTimeoutForTesting(std::chrono::milliseconds timeout);
  [[nodiscard]] platform::WindowHandle WindowHandleForTesting() const;
  [[nodiscard]] pid_t HostPidForTesting() const { return host_pid_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Open();
  void Close();
  void StartHost();
  void WatchAncestors();
  void OnChannelReadable();
  uint32_t WindowProc(const platform::ChannelMessage& message);
  void Attach(platform::WindowHandle host);
  void OnHostReady();
  void OnReport(uint32_t code, const std::string& data);
  void OnCommandState(int type, bool enabled);
  void SyncHostRect();
  bool CheckHostAlive();
  void ForgetHost();
  void PostToHost(uint32_t message, uint32_t wparam, uint32_t lparam);
  void PostHostClosed();
  [[nodiscard]] platform::ScreenRect HostRect() const;

  std::string pending_url_;
  std::string cookie_text_;
  platform::WindowHandle host_window_ = 0;
  pid_t host_pid_ = 0;  // the process started at the last open: the only one listened to
  platform::ProcessHandle host_process_;  // the same process, to end it if it never attaches
  platform::ScreenRect host_rect_;        // what the popup was last told; it starts empty at 0, 0
  bool can_go_back_ = false;
  bool can_go_forward_ = false;
  int mode_word_ = 0;
  int host_ui_flags_ = 0;
  int scroll_flags_ = 0;
  QColor background_{255, 255, 255};
  bool sound_on_ = true;  // sent as WM_BROWSER_MUTE's wParam: 1 lets the page's sound play
  bool flash_top_most_ = false;
  bool top_most_ = false;
  bool open_ = false;
  bool alive_poll_ended_ = false;  // a host was found gone: the poll is not armed again
  std::filesystem::path host_program_;
  std::unique_ptr<platform::ChannelSender> sender_;
  // The control's window: lives from open to close, served on the UI thread.
  std::unique_ptr<platform::MessageChannel> channel_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace ctrls
