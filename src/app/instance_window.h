#pragma once

#include "app/client_seams.h"
#include "ctrls/anim_ctrls.h"
#include "ctrls/prompt.h"
#include "net/sigslot.h"
#include "talk/talk_message_id.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMenu;

namespace platform {
class FullscreenMonitor;
class GlobalHotKeys;
class MessageChannel;
class SessionLockMonitor;
}  // namespace platform

namespace jwtalk {

class Client;

// The tray icon as the instance window drives it (ctrls::TrayIcon on the desktop).
class InstanceTray {
 public:
  virtual ~InstanceTray() = default;
  // True when the desktop took the change.
  virtual bool Show(bool show) = 0;
  virtual void SetIcon(const QImage& icon) = 0;
  virtual void SetTip(const QString& tip) = 0;  // cut to 60 characters
  virtual void ShowBalloon(const QString& title, const QString& text, int timeout_s) = 0;
  // Set by the instance window: a left click or double click, a click on the balloon, and the
  // menu it fills.
  std::function<void()> WhenClick;
  std::function<void()> WhenBalloonClick;
  std::function<void(QMenu& menu)> WhenMenu;
};
[[nodiscard]] std::unique_ptr<InstanceTray> MakeDesktopTray();

// The running client's anchor towards the desktop, one per process and never shown: the tray
// icon with its tip, picture and blinking; the control channel by which another program asks
// the client to show its main window or to quit; the full-screen notice; the skin chosen at
// start and on every change of "main.skin"; the owner of prompts while no main window exists.
// UI thread.
class InstanceWindow : public QWidget,
                       public InstanceWindowPort,
                       public sigslot::has_slots<>,
                       public ctrls::PromptOwner {
 public:
  // The tray pictures of the application image list.
  enum TrayImage : int {
    kTrayOpening = 31,
    kBlinkMain = 32,
    kTrayOpen = 33,
    kTrayHasNewReply = 34,
    kTrayClosed = 35,
    kBlinkFeed = 41,
  };
  // The hot keys of this window.
  enum HotKeyId : int {
    kMainHotKey = 100,
    kQuitHotKey = 101,
    kClipHotKey = 105,
    kCrashHotKey = 108
  };
  // What the control channel's wParam asks for.
  enum ControlCommand : uint32_t { kShowMainWindow = 70, kQuit = 71 };

  struct Options {
    std::function<std::unique_ptr<InstanceTray>()> tray;  // empty: the desktop's
    std::filesystem::path skins_folder;                   // empty: "skins" beside the program
    // Loads the built-in skin ("default"); empty: the compiled-in one.
    std::function<void()> load_default_skin;
    // The full-screen state of the front window (empty: the X11 session's), polled.
    std::function<std::optional<bool>()> fullscreen_probe;
    // The application image list's pictures; empty: the built-in one.
    std::function<QImage(int index)> app_image;
    // The session's lock notices; empty: the login manager's and the screen saver's.
    std::function<std::unique_ptr<platform::SessionLockMonitor>()> lock_monitor;
    // The information prompt over `parent` with a QTF text; empty: the skinned prompt.
    std::function<void(QWidget* parent, const QString& qtf)> prompt_ok;
  };

  explicit InstanceWindow(Client& client, Options options = {});
  ~InstanceWindow() override;

  bool Init();
  void ShowTrayIcon(bool wanted);
  void ShowTrayIcon() override { ShowTrayIcon(true); }
  [[nodiscard]] QWidget* Widget() override { return this; }

  // (Re)registers hot key 100 or 105 for a stored key code; a failure is shown when `report`.
  void SetMainHotKey(int key, bool report) override;
  void SetClipHotKey(int key, bool report);
  void OnHotKey(int id);

  void UpdateTitle() override;
  void BlinkTray();
  void SwitchSkin(const std::string& name);
  void OnShowMainWindowRequest();
  // `on_click` runs when the user clicks this balloon; a later balloon replaces it.
  void ShowBalloon(const std::string& title, const std::string& text, int seconds,
                   std::function<void()> on_click) override;
  void SetPromptOpen(bool open) override { prompt_open_ = open; }
  // The registered message "jwtalk.control" and the full-screen notice, as they arrive.
  uint32_t OnControlMessage(uint32_t wparam);
  void OnFullScreenNotice(bool full_screen);
  // While online, a lock sets an online presence to away and the unlock brings it back.
  void OnSessionLock(bool locked);

  sigslot::signal1<bool> SignalFullScreen;

  [[nodiscard]] InstanceTray* tray() const { return tray_.get(); }
  // The file naming this process's control channel, newest instance first.
  [[nodiscard]] static std::filesystem::path ControlChannelFile();
  // The number of the control message, the same in every process.
  [[nodiscard]] static uint32_t ControlMessage();

 private:
  void SetHotKey(int id, int key, bool report);
  void OnPumpStateChanged(PumpState state);
  void OnConfigChanged(const std::string& key, const std::string& value);
  void OnTrayClick();
  void OnTrayMenu(QMenu& menu);
  void OnBlinkStep(int step, int steps);
  void RetryTrayIcon();
  void SetTrayImage(int index);
  void PublishControlChannel();
  void PollFullScreen();

  Client& client_;
  Options options_;
  std::unique_ptr<InstanceTray> tray_;
  std::function<void()> balloon_click_;
  bool tray_wanted_ = false;
  bool full_screen_ = false;
  bool prompt_open_ = false;
  ctrls::StepTimer blink_;
  std::unique_ptr<platform::GlobalHotKeys> hot_keys_;
  std::unique_ptr<platform::SessionLockMonitor> lock_monitor_;
  bool away_by_lock_ = false;
  std::unique_ptr<platform::MessageChannel> control_;
  std::unique_ptr<platform::FullscreenMonitor> fullscreen_monitor_;
};

// The Client's factory of the desktop's instance window: made and initialised.
[[nodiscard]] std::unique_ptr<InstanceWindowPort> MakeInstanceWindow(Client& client);

}  // namespace jwtalk
