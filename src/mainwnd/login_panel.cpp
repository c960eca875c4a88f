/*
 * Drives a browser through the log-in dialog and turns the addresses it reaches into actions.
 * ReadLoginUrl judges an address; a token goes through Exchange to OnLongLivedToken, then the
 * friends load, and OnSelfUid hands the user's address to the client. The answers come back
 * through callbacks on shared singletons that hold a pointer to this panel, so they must not
 * outlive it. A failed exchange loads the dialog again, hidden at first and visible after repeated
 * failures.
 */
#include "mainwnd/login_panel.h"

#include "appdata/app_constants.h"
#include "base/stat_tool.h"
#include "ctrls/browser_ctrl.h"
#include "mainwnd/login_url.h"
#include "mainwnd/main_wnd_client.h"
#include "mainwnd/settings_button.h"
#include "net/logging.h"
#include "social/fb_data_manager.h"
#include "social/fb_user_config_info.h"
#include "storage/jid_convert.h"
#include "ui/time_callback.h"

#include <QApplication>
#include <QFont>
#include <QResizeEvent>
#include <QTimer>

#include <cstdlib>
#include <optional>
#include <string>

namespace jwtalk {

namespace {

// Between the silent retries of a failed exchange: 1 s, then 2 s.
int RetryDelayMs(int failed) { return 1000 * failed; }

// The start-up benchmark signs on without a person at the dialog: it hands over the token the
// dialog would have given in ZARN_ACCESS_TOKEN_FOR_TESTING, which is then exchanged as the
// dialog's is. Taken out of the environment, so that no program started later inherits it.
std::optional<std::string> TakeTokenForTesting() {
  const char* token = std::getenv("ZARN_ACCESS_TOKEN_FOR_TESTING");
  if (token == nullptr || *token == '\0') {
    return std::nullopt;
  }
  // The text is copied first, since the pointer from getenv may be invalid once the variable is
  // removed.
  std::string taken(token);
  ::unsetenv("ZARN_ACCESS_TOKEN_FOR_TESTING");
  return taken;
}

}  // namespace

LoginPanel::LoginPanel(MainWndClient& client, QWidget* parent)
    : FramePanel<QWidget>(parent), client_(client),
      browser_(std::make_unique<ctrls::BrowserCtrl>(this)), settings_button_(this) {
  setAttribute(Qt::WA_TranslucentBackground);
  SetUpSettingsButton(settings_button_, [this] { client_.ShowConfigWindow(0); });
  browser_->SetBrowserFlags(1);
  browser_->SetPageFlags(1);
  browser_->WhenNavigateComplete = [this](const std::string& url) { OnLoginUrl(url); };
  browser_->WhenNavigateError = [this](const std::string& url, const std::string& frame,
                                       int status) { OnNavigateError(url, frame, status); };
  if (std::optional<std::string> token = TakeTokenForTesting()) {
    // The exchange waits for the event loop, so the constructor finishes first; with the panel as
    // context, the call is dropped if the panel is gone by then.
    QTimer::singleShot(0, this, [this, token = std::move(*token)] { Exchange(token); });
  } else {
    browser_->Navigate(appdata::OAuthDialogUrl());
  }
  Place();
  net::LogLine(net::LogSeverity::kInfo)
      << "The StdFont is : " << QApplication::font().family().toStdString();
}

LoginPanel::~LoginPanel() {
  kerv::FBUserConfigInfo& config = kerv::FBUserConfigInfo::Instance();
  // Both callbacks capture this panel, and the singletons that hold them live on after it.
  config.WhenToken = nullptr;
  kerv::FBDataManager::Instance().WhenFriendsLoaded = nullptr;
  browser_.reset();  // ends the browser host
}

void LoginPanel::resizeEvent(QResizeEvent* event) {
  FramePanel<QWidget>::resizeEvent(event);
  Place();
}

void LoginPanel::Place() {
  if (browser_) {
    // The browser leaves a strip of 23 pixels at the top and 2 at the other edges: a panel of 300
    // by 500 gives it 296 by 475. The max calls keep a very small panel from giving a negative
    // size.
    browser_->setGeometry(2, 23, std::max(0, width() - 4), std::max(0, height() - 25));
  }
  settings_button_.setGeometry(width() - 65 - 28, 0, 28, 24);
}

void LoginPanel::Report(const std::string& key, const std::string& value, bool number) {
  jwbase::StatToolWithTimeEx& stat = jwbase::GetStatTool();
  if (number) {
    // std::stoi throws on text that is not a number, so a number report must carry decimal text.
    stat.SetNumber(key, std::stoi(value));
  } else {
    stat.SetText(key, value);
  }
  stat.Report();
}

void LoginPanel::OnLoginUrl(const std::string& url) {
  // The reports go out first, because the cancel branch below leaves early and its handler may
  // replace the panel.
  const LoginUrlReading reading = ReadLoginUrl(url, appdata::GetAppRegistration().web_host);
  for (const LoginUsageStep& step : reading.reports) {
    Report(step.key, step.value, step.number);
  }
  if (reading.drop_focus) {
    if (browser_) {
      browser_->clearFocus();
    }
    clearFocus();
  }
  if (reading.cancel) {
    if (browser_) {
      browser_->hide();
    }
    if (WhenCancel) {
      WhenCancel();
    }
    return;
  }
  if (!reading.token) {
    // Only a visible browser counts as the user's work. Pages that pass through the hidden browser
    // during silent retries must not reset the count, or the retries would never reach their
    // limit.
    if (browser_ && browser_->isVisible()) {
      wait_for_user_ = false;  // the user is at work in the dialog: a new round of retries
      failed_exchanges_ = 0;
    }
    return;
  }
  // The dialog shown after the last failure can redirect at once with another token; exchanging it
  // here would start the failures again without the user having done anything.
  if (wait_for_user_) {
    net::LogLine(net::LogSeverity::kInfo) << "token exchange waits for the user";
    return;
  }
  Exchange(*reading.token);
}

void LoginPanel::Exchange(const std::string& token) {
  if (browser_) {
    browser_->hide();
  }
  kerv::FBUserConfigInfo& config = kerv::FBUserConfigInfo::Instance();
  // The callback is set before the request so that an answer finds it in place.
  config.WhenToken = [this](int status, const std::string& long_token) {
    OnLongLivedToken(status, long_token);
  };
  config.RequestLongLivedToken(token);
}

void LoginPanel::OnNavigateError(const std::string& url, const std::string& /*frame*/,
                                 int status) {
  // Only a failure of the dialog's own address is counted; other addresses that fail to load are
  // ignored.
  if (url == appdata::OAuthDialogUrl()) {
    Report(std::string(appdata::UsageReportKeys::kAccessTokenErr),
           "NavigateError-" + std::to_string(status), false);
  }
}

void LoginPanel::OnLongLivedToken(int status, const std::string& token) {
  namespace keys = appdata::UsageReportKeys;
  if (status == 200) {
    failed_exchanges_ = 0;
    Report(std::string(keys::kExchangeToken), "1", true);
    // The long-lived token is stored before LoadFriends is called, so that the load can use it.
    kerv::FBUserConfigInfo::Instance().SetAccessToken(token);
    browser_.reset();  // hidden, closed, and its host program ended
    kerv::FBDataManager& data = kerv::FBDataManager::Instance();
    data.WhenFriendsLoaded = [this](const std::string& uid) { OnSelfUid(uid); };
    data.LoadFriends();
    return;
  }
  Report(std::string(keys::kExchangeTokenErr), std::to_string(status), true);
  // Without a browser there is no dialog to load again, so the failure is only reported.
  if (!browser_) {
    return;
  }
  ++failed_exchanges_;
  // With a limit of 3, the first failure retries after 1 s and the second after 2 s; the third
  // falls through and shows the dialog.
  if (failed_exchanges_ < kMaxSilentExchanges) {
    // Granted permissions redirect at once with a new token, which is exchanged again.
    ui::SetTimeCallback(
        this, RetryDelayMs(failed_exchanges_),
        [this] {
          if (browser_) browser_->Navigate(appdata::OAuthDialogUrl());
        },
        kRetryTimer);
    return;
  }
  net::LogLine(net::LogSeverity::kWarning)
      << "token exchange failed " << failed_exchanges_ << " times, the dialog shows again";
  failed_exchanges_ = 0;
  wait_for_user_ = true;
  browser_->Navigate(appdata::OAuthDialogUrl());
  browser_->show();
}

void LoginPanel::OnSelfUid(const std::string& uid) {
  // Cleared first, so that a later load of the friends does not run the start checks a second
  // time.
  kerv::FBDataManager::Instance().WhenFriendsLoaded = nullptr;
  (void)client_.CheckStart(UidToJidText(uid));
}

}  // namespace jwtalk
