#pragma once

#include "ctrls/nc_window.h"
#include "mainwnd/login_loading_ctrl.h"
#include "net/sigslot.h"

namespace jwtalk {

class MainWndClient;

// The signed-in window's content: the log-in progress control over the whole panel, shown
// while the chat connection is made or after it failed and hidden while online, as the main
// panel covers its friends page. The panel's background drags the window. UI thread.
class SignedInPanel : public ctrls::FramePanel<QWidget>, public sigslot::has_slots<> {
 public:
  explicit SignedInPanel(MainWndClient& client, QWidget* parent = nullptr);

  // A talk pump state after the Client has handled it.
  void OnLoginState(int state);

  [[nodiscard]] LoginLoadingCtrl& progress() { return progress_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  LoginLoadingCtrl progress_;
};

}  // namespace jwtalk
