#pragma once

#include "ctrls/browser_ctrl.h"
#include "ctrls/mixins.h"
#include "ctrls/nc_window.h"
#include "notify/fade_effect.h"
#include "social/feed_session_host.h"
#include "talk/pump_payloads.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class QCloseEvent;
class QResizeEvent;

namespace jwtalk {

// What the greeting window needs of the client. UI thread.
class ReminderClient {
 public:
  virtual ~ReminderClient() = default;
  // The address through the web site's sign-in redirect, so that the page knows the user.
  [[nodiscard]] virtual std::string MakeTicketRedirectUrl(const std::string& url) = 0;
  // Opens a web address in the user's browser, signed in the same way; http and https only.
  virtual void OpenWebPage(const std::string& url) = 0;
  // The signed-in user's name as the contact list shows it; empty when unknown.
  [[nodiscard]] virtual std::string GetSelfDisplayName() = 0;
};

// The greeting of a local hour (0-23) with the user's name.
[[nodiscard]] std::string GreetingForHour(int hour, const std::string& name);

// The framed pop-up of a reminder the service pushed: its page fills the window, the title is
// the reminder's text or a greeting by the hour, and after the reminder's delay it fades out
// and closes unless the mouse rests on it. It shows itself once the page has loaded; until
// then it is open (so that the browser host runs) but out of sight. Closing it runs
// WhenClose, after which its owner releases it. Never takes the focus. UI thread.
class ReminderWnd : public FadeEffect<ReminderWnd>,
                    public ctrls::TimeAccumulateUserEvent<ctrls::NcWindow>,
                    public ReminderWindow {
 public:
  // The new-window flags of a page's own pop-up, which is not sent to the system browser.
  static constexpr uint32_t kInPageNewWindowFlags = 0x85A;
  static constexpr int kFadeSteps = 8;
  static constexpr int kFadeStepMs = 200;
  static constexpr int kHoverTickMs = 100;

  ReminderWnd(ReminderClient& client, std::unique_ptr<Reminder> reminder);
  ~ReminderWnd() override;
  ReminderWnd(const ReminderWnd&) = delete;
  ReminderWnd& operator=(const ReminderWnd&) = delete;

  // ReminderWindow: places the window, opens it out of sight and starts loading the page.
  void Setup() override;
  // Closes the window and runs WhenClose, once.
  void Close();
  [[nodiscard]] QString GetTitleText() const;

  // The browser's reports: the page's document has loaded; a link asks for a new window.
  void OnPageLoaded();
  void OnNewWindow(const std::string& url, uint32_t flags);
  // Every 100 ms while the window can fade: a mouse resting on it (from the second tick on)
  // keeps it opaque; leaving it starts the whole delay again.
  void OnHoverTick();
  void RestartAutoHide();

  // FadeEffect.
  void SetFadeOpacity(int alpha);
  [[nodiscard]] bool IsOnLastPage() const { return true; }
  void OnFadedIn() {}
  void OnFadedOut() { Close(); }

  void SetStyle(const Style* style) override;

  [[nodiscard]] bool IsPageShown() const { return page_shown_; }
  // Where the window stands once its page shows.
  [[nodiscard]] const QRect& placement() const { return placement_; }
  [[nodiscard]] ctrls::BrowserCtrl* browser() const { return browser_.get(); }
  [[nodiscard]] int opacity() const { return opacity_; }
  // Another browser host program, for the page made at Setup.
  void SetBrowserHostForTesting(std::filesystem::path program) { host_program_ = std::move(program); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateBrowser();
  void HideCaptionBoxes();
  void StopHiding();
  [[nodiscard]] bool IsCursorOver() const;

  ReminderClient& client_;
  std::unique_ptr<Reminder> reminder_;
  std::unique_ptr<ctrls::BrowserCtrl> browser_;
  std::filesystem::path host_program_;
  QRect placement_;
  int opacity_ = 255;
  bool hover_ = false;
  bool page_shown_ = false;
  bool closed_ = false;
};

}  // namespace jwtalk
