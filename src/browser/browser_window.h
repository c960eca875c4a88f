#pragma once

#include "browser/browser_host.h"
#include "platform/channel_sender.h"
#include "platform/message_channel.h"

#include <QTimer>
#include <QWidget>

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

class QSocketNotifier;
class QWindow;

namespace browser {

// The popup of the browser host: a frameless tool window over the control that started this
// program, transient for the control's top-level window and never activated by its moves. It
// serves the control's messages, takes commands only from the control's process and ends the
// program when the control closes it or is gone.
class BrowserWindow : public QWidget {
 public:
  BrowserWindow(platform::WindowHandle owner, pid_t owner_pid, uint64_t owner_x11_window,
                HostSettings settings);
  ~BrowserWindow() override;

  // Opens the popup's channel, says hello to the owner and starts following it; false when
  // the channel cannot be made.
  bool Create();

  // Sends a report to the owner from the sending thread; an empty text goes with length 0.
  void PostReport(const std::string& text, uint32_t code, uint32_t extra);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  uint32_t WindowProc(const platform::ChannelMessage& message);
  void OnCommand(uint32_t code, const std::string& text);
  void OnMove(uint32_t wparam, uint32_t lparam);
  void SetTopMost(bool on);
  void PostToOwner(uint32_t message, uint32_t wparam, uint32_t lparam);
  bool OwnerAlive();
  void Close();
  // Makes the popup's current native window transient for the owner's top-level window.
  void KeepOwner();

  platform::WindowHandle owner_;
  const pid_t owner_pid_;  // taken at start: only this process is obeyed and reported to
  uint64_t owner_x11_window_;
  uint32_t mode_word_ = 0;  // stored for the control; nothing reads it
  platform::ChannelSender sender_;
  std::unique_ptr<QWindow> owner_window_;  // the foreign window the popup is transient for
  std::unique_ptr<BrowserHost> host_;
  std::unique_ptr<platform::MessageChannel> channel_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer follow_timer_;
};

}  // namespace browser
