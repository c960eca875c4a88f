#pragma once

#include "ctrls/anim_ctrls.h"
#include "ctrls/nc_window.h"
#include "ctrls/prompt.h"
#include "mainwnd/auto_hide_ctrl.h"
#include "net/sigslot.h"

#include <QLineEdit>

#include <functional>
#include <memory>
#include <string>

namespace jwtalk {

class LoginPanel;
class MainWndClient;
class MainPanel;

// Zarn's top-level window. Its content is one panel at a time: while no account is signed in
// the start panel for two seconds, then the log-in panel; after log-in the signed-in panel. It
// switches between the small log-in size and the tall main size, takes its skin by state and
// language, remembers its place, and its close either quits or, the first time, tells the user
// in a tray balloon that the program keeps running. UI thread.
class MainWindow : public AutoHideCtrl<ctrls::AnimateNcWindow>,
                   public sigslot::has_slots<>,
                   public ctrls::PromptOwner {
 public:
  enum TimerId : int { kExchangeTimer = 1 };
  static constexpr int kStartPanelMs = 2000;

  MainWindow(MainWndClient& client, int skip, int feed_category);
  ~MainWindow() override;

  // Called at the end of Close; set by the Client.
  std::function<void()> WhenCloseNotify;

  void OnPumpState(int state);
  void ShowPendingMessage(int state);
  void SetPendingMessage(const std::string& text) { pending_message_ = text; }
  void OnLogin(const std::string& jid);
  void OnLogout();
  void OnLoginCancel();
  void SetContent(std::unique_ptr<QWidget> panel);
  void SavePosition();
  void OnConfigChanged(const std::string& key, const std::string& value);
  // The framework's close of the window (not the close box, which calls WhenClose).
  void Close();

  [[nodiscard]] QWidget* content() const { return content_.get(); }
  [[nodiscard]] bool signed_in() const { return signed_in_; }
  [[nodiscard]] int panel_state() const { return panel_state_; }
  [[nodiscard]] ctrls::GifCtrl& loading() { return loading_; }
  // Given to the main panel for its menus: auto-hide pauses while one is open and then
  // follows the user's setting again.
  void SuspendAutoHide(bool suspend);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // A new log-in panel behind a new start panel; the log-in panel follows after 2000 ms.
  void ShowStartPanel();
  void BindSkin(bool signed_in);
  void SetDefaultTitle();

  MainWndClient& client_;
  std::unique_ptr<QWidget> content_;
  std::unique_ptr<LoginPanel> waiting_login_;  // shown once the start panel's time is up
  MainPanel* main_panel_ = nullptr;  // the content while signed in
  QLineEdit focus_holder_;
  int panel_state_ = 0;
  std::string pending_message_;
  int skip_;
  int feed_category_;
  ctrls::GifCtrl loading_;
  bool signed_in_ = false;
};

// The application images of the window's icons.
[[nodiscard]] QImage MainIcon16();
[[nodiscard]] QImage MainIcon32();

}  // namespace jwtalk
