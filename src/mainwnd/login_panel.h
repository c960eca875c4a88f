#pragma once

#include "ctrls/button.h"
#include "ctrls/nc_window.h"

#include <functional>
#include <memory>
#include <string>

namespace ctrls {
class BrowserCtrl;
}

namespace jwtalk {

class MainWndClient;

// The main window's content while no account is signed in: the service's OAuth dialog in a
// browser control, whose redirect gives the access token; the token is exchanged for a
// long-lived one, the user's own profile loads, and the user's chat address goes to the
// Client's start checks. Every recognised step of the dialog is counted in the usage report.
// The panel's background drags the window. UI thread.
class LoginPanel : public ctrls::FramePanel<QWidget> {
 public:
  // Failed exchanges in a row that reload the dialog unseen; then the dialog is shown again.
  static constexpr int kMaxSilentExchanges = 3;
  enum TimerId : int { kRetryTimer = 1 };

  explicit LoginPanel(MainWndClient& client, QWidget* parent = nullptr);
  ~LoginPanel() override;

  // The user denied the permissions.
  std::function<void()> WhenCancel;

  // Every address the dialog's top-level frame finished loading.
  void OnLoginUrl(const std::string& url);
  void OnNavigateError(const std::string& url, const std::string& frame, int status);
  // The exchange's answer: (200, token) or (the status, "").
  void OnLongLivedToken(int status, const std::string& token);
  void OnSelfUid(const std::string& uid);

  // Null once the exchange succeeded and the browser host was ended.
  [[nodiscard]] ctrls::BrowserCtrl* browser() const { return browser_.get(); }
  [[nodiscard]] ctrls::Button& settings_button() { return settings_button_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Report(const std::string& key, const std::string& value, bool number);
  void Exchange(const std::string& token);
  void Place();

  MainWndClient& client_;
  std::unique_ptr<ctrls::BrowserCtrl> browser_;
  ctrls::Button settings_button_;
  int failed_exchanges_ = 0;
  // After the last silent retry failed the dialog shows again, and a token is exchanged only
  // after the user has moved on in it.
  bool wait_for_user_ = false;
};

}  // namespace jwtalk
