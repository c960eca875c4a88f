/*
 * Runs a web page inside the popup and translates between Qt WebEngine and the owner's message
 * protocol. Commands arrive as method calls and act on the view, page or profile; page events
 * leave through output_, as reports with text or as posted numbers. Anything that must be read
 * from the document is fetched by a script whose answer comes back later in a callback. The host
 * and scroll flags gathered from commands are applied again to each page that loads successfully,
 * since styles set by script are lost with the old document.
 */
#include "browser/browser_host.h"

#include "browser/certificate_check.h"
#include "browser/page_rules.h"
#include "platform/browser_protocol.h"

#include <QDebug>
#include <QGuiApplication>
#include <QNetworkCookie>
#include <QSslCertificate>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <cstdlib>

namespace browser {
namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }
// The encoded form keeps the percent escapes, so the text can be handed on as an address.
std::string UrlText(const QUrl& url) { return url.toEncoded().toStdString(); }

std::vector<std::string> Strings(const QVariant& list) {
  std::vector<std::string> out;
  // A value that is not a list converts to an empty one, so an unexpected script answer yields no
  // strings instead of an error.
  for (const QVariant& item : list.toList()) {
    out.push_back(Utf8(item.toString()));
  }
  return out;
}

}  // namespace

// The folder the program shows its own pages from, as the program that started the host named
// it; empty when it named none.
const std::string& PageFolder() {
  // The environment is read once, on the first call; a later change of the variable has no effect.
  static const std::string folder = [] {
    const char* named = std::getenv(platform::kPageFolderVariable);
    return std::string(named != nullptr ? named : "");
  }();
  return folder;
}

// The page: top-level navigations are told to the owner, only web pages load (a clicked mail
// link goes on to the desktop), the console stays unread (pages log what they like, tokens
// included), and certificates only our own authority vouches for pass.
class HostPage : public QWebEnginePage {
 public:
  HostPage(QWebEngineProfile* profile, QObject* parent, std::function<void()> navigating)
      : QWebEnginePage(profile, parent), navigating_(std::move(navigating)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override {
    // The verdict applies to frames as well as to the main page, and it comes before the callback,
    // so the owner hears nothing of a refused navigation.
    if (JudgeNavigation(UrlText(url), type == NavigationTypeLinkClicked, PageFolder()) ==
        NavigationVerdict::kRefuse) {
      // The scheme alone: the rest of an address may carry a token.
      qWarning().noquote() << "browser host: refused a navigation to a" << url.scheme().left(16)
                           << "address";
      return false;
    }
    // Frames may load too, but only a change of the main page is a navigation to the owner.
    if (is_main_frame) {
      navigating_();
    }
    return true;
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                const QString&) override {}

 private:
  std::function<void()> navigating_;
};

// Every http request of the page, its frames, images and scripts, and every redirect target.
class RequestMonitor : public QWebEngineUrlRequestInterceptor {
 public:
  explicit RequestMonitor(std::function<void(const std::string&)> on_request)
      : on_request_(std::move(on_request)) {}
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    // The request itself is left unchanged: this only observes. Requests of other schemes, https
    // included, are not reported.
    if (info.requestUrl().scheme() == QLatin1String("http")) {
      on_request_(UrlText(info.requestUrl()));
    }
  }

 private:
  std::function<void(const std::string&)> on_request_;
};

// page_ starts as null because its parent is view_, which is initialized after it; the body
// creates the page once both the profile and the view exist.
BrowserHost::BrowserHost(QWidget* popup, HostSettings settings, HostOutput output)
    : settings_(std::move(settings)),
      output_(std::move(output)),
      profile_(new QWebEngineProfile(this)),  // no storage name: off the record
      monitor_(new RequestMonitor([this](const std::string& url) {
        output_.report(platform::BROWSER_REQUEST_URL, 0, url);
      })),
      page_(nullptr),
      view_(new QWebEngineView(popup)) {
  // The profile does not take ownership of an interceptor, so this object becomes its parent and
  // frees it.
  monitor_->setParent(this);
  profile_->setUrlRequestInterceptor(monitor_);
  // As a child of the view, the page is deleted together with it in the destructor, while the
  // profile is still alive.
  page_ = new HostPage(profile_, view_,
                       [this] { output_.post(platform::WM_BROWSER_NAVIGATING, 0, 0); });
  view_->setPage(page_);
  // A page of the program's own folder (a note) reads no other file of the user; its style
  // sheets, script, pictures and players come from the service.
  page_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  page_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  view_->setContextMenuPolicy(Qt::NoContextMenu);

  QObject::connect(page_, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
    output_.report(platform::BROWSER_TITLE, 0, Utf8(title));
  });
  QObject::connect(page_, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
    // The new address is stored and the new-window mark cleared before reporting, so the first
    // window request after the change counts as a first one again.
    current_url_ = UrlText(url);
    new_window_seen_ = false;
    output_.report(platform::BROWSER_NAVIGATE_COMPLETE, 0, current_url_);
    ReportCommandState();
  });
  QObject::connect(
      page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        // The signal also tells of loads that start, succeed or are stopped; only a failed one is
        // an error to the owner.
        if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus) {
          return;
        }
        output_.report(platform::BROWSER_NAVIGATE_ERROR, 0,
                       platform::NavigateErrorText({UrlText(info.url()), "", info.errorCode()}));
      });
  QObject::connect(page_, &QWebEnginePage::loadFinished, this,
                   [this](bool ok) { OnLoadFinished(ok); });
  QObject::connect(
      page_, &QWebEnginePage::newWindowRequested, this,
      [this](QWebEngineNewWindowRequest& request) {
        // Nothing is opened: the owner decides what a new window means.
        uint32_t flags = request.isUserInitiated() ? platform::kNewWindowUserInitiated : 0;
        // Only the first request since the address last changed carries kNewWindowFirst: if a page
        // asks for two windows, the second is reported without it.
        if (!new_window_seen_) {
          flags |= platform::kNewWindowFirst;
          new_window_seen_ = true;
        }
        output_.report(platform::BROWSER_NEW_WINDOW, flags, UrlText(request.requestedUrl()));
      });
  QObject::connect(page_, &QWebEnginePage::certificateError, this,
                   [this](QWebEngineCertificateError error) {
                     // The engine has already objected to this certificate. The chain is passed on
                     // in DER form for a second check against the extra authority, with the host
                     // name the page asked for.
                     std::vector<std::string> chain;
                     for (const QSslCertificate& certificate : error.certificateChain()) {
                       chain.push_back(certificate.toDer().toStdString());
                     }
                     if (VerifiesWithExtraCa(chain, Utf8(error.url().host()), settings_.ca_file)) {
                       error.acceptCertificate();
                     } else {
                       error.rejectCertificate();  // the failed load reports the error
                     }
                   });
  // The store announces cookies set by SetCookie as well as those from servers; OnCookieAdded
  // tells them apart by the "name=value" text built here.
  QObject::connect(profile_->cookieStore(), &QWebEngineCookieStore::cookieAdded, this,
                   [this](const QNetworkCookie& cookie) {
                     OnCookieAdded(cookie.name().toStdString() + "=" + cookie.value().toStdString(),
                                   cookie.toRawForm(QNetworkCookie::Full).toStdString());
                   });
}

// The view is also a child of the popup, so this object has to be destroyed before the popup
// deletes its children; otherwise the view would be deleted twice.
BrowserHost::~BrowserHost() {
  // The page goes before its profile.
  delete view_;
}

void BrowserHost::Navigate(const std::string& url) {
  // Loading only begins here; its outcome reaches the owner later through the signals connected in
  // the constructor.
  view_->load(QUrl(QString::fromStdString(url)));
}

void BrowserHost::SetCookie(const std::string& text) {
  const QUrl site(QString::fromStdString("http://" + settings_.web_host + "/"));
  const QList<QNetworkCookie> cookies =
      QNetworkCookie::parseCookies(QByteArray::fromStdString(text));
  // Text that yields no cookie ends the command here, before the extra cookie below is considered.
  if (cookies.isEmpty()) {
    return;
  }
  for (const QNetworkCookie& cookie : cookies) {
    // The entry goes in before the cookie is set, so that it is already there when the store
    // announces the cookie.
    own_cookies_.insert(cookie.name().toStdString() + "=" + cookie.value().toStdString());
    profile_->cookieStore()->setCookie(cookie, site);
  }
  // A value found in the command text is also set as a cookie of its own, and noted in
  // own_cookies_ in the same way so that it is not reported back.
  if (const auto xeferer = platform::XefererValue(text)) {
    own_cookies_.insert(std::string(platform::kXefererName) + "=" + *xeferer);
    profile_->cookieStore()->setCookie(
        QNetworkCookie(platform::kXefererName, QByteArray::fromStdString(*xeferer)), site);
  }
}

void BrowserHost::OnCookieAdded(const std::string& name_value, const std::string& raw_form) {
  if (const auto own = own_cookies_.find(name_value); own != own_cookies_.end()) {
    // Erasing by iterator removes a single entry, where erasing by value would drop all equal
    // ones. Each announcement uses up one entry, so a later cookie from a server with the same
    // name and value is reported.
    own_cookies_.erase(own);
    return;
  }
  output_.report(platform::BROWSER_RESPONSE_COOKIES, 0, raw_form + "\r\n ");
}

void BrowserHost::Back() { view_->back(); }
void BrowserHost::Forward() { view_->forward(); }
void BrowserHost::Stop() { view_->stop(); }

void BrowserHost::Refresh() {
  // This asks for the keys held right now. The state known from key events could be stale, since
  // the command comes from another process and the popup may not have seen the key press.
  const bool shift = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
  view_->triggerPageAction(shift ? QWebEnginePage::ReloadAndBypassCache : QWebEnginePage::Reload);
}

void BrowserHost::AddHostFlags(uint32_t flags) {
  // Flags only accumulate: a call can switch a behaviour on, but passing 0 switches nothing off.
  host_ui_flags_ |= flags;
  if ((host_ui_flags_ & platform::kHostFlagNoScroll) != 0) {
    page_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
  }
  // This reaches only the document shown now; OnLoadFinished passes the same flag to the script
  // for later pages. The script tests documentElement because a page may have none yet.
  if ((host_ui_flags_ & platform::kHostFlagDialog) != 0) {
    RunScript("if (document.documentElement) document.documentElement.style.userSelect = 'none';",
              {});
  }
}

// Nothing changes on the page yet: the flags are used when the next page completes or
// AnswerFlashRect runs.
void BrowserHost::AddScrollFlags(uint32_t flags) { scroll_flags_ |= flags; }

void BrowserHost::SetSoundOn(bool on) { page_->setAudioMuted(!on); }

void BrowserHost::RunScript(const std::string& script,
                            std::function<void(const QVariant&)> answer) {
  // Scripts run asynchronously, so code after this call must not count on their effect. An empty
  // function selects the overload that asks for no result.
  if (answer) {
    page_->runJavaScript(QString::fromStdString(script), std::move(answer));
  } else {
    page_->runJavaScript(QString::fromStdString(script));
  }
}

void BrowserHost::AnswerBodySize() {
  RunScript(BodySizeScript(), [this](const QVariant& answer) {
    const QVariantList size = answer.toList();
    // Any answer that is not a pair counts as 0 x 0, so the owner still gets a reply when the
    // script yields nothing usable.
    const int width = size.size() == 2 ? size[0].toInt() : 0;
    const int height = size.size() == 2 ? size[1].toInt() : 0;
    output_.post(platform::WM_BROWSER_BODYSIZE, static_cast<uint32_t>(width),
                 static_cast<uint32_t>(height));
  });
}

void BrowserHost::AnswerFlashRect() {
  // No plug-in runs here: the answer is always empty, the scroll styles still apply.
  if ((host_ui_flags_ & platform::kHostFlagNoScroll) == 0) {
    RunScript(ScrollStyleScript(scroll_flags_), {});
  }
  // The reply does not wait for the style script started above.
  output_.post(platform::WM_BROWSER_FLASHRECT, 0, 0);
}

void BrowserHost::AnswerCookie() {
  // Until the document is complete the script gives an empty string, and then no reply is sent.
  // Cookies marked HttpOnly are missing from document.cookie and so from the reply.
  RunScript("document.readyState === 'complete' ? document.cookie : ''",
            [this](const QVariant& answer) {
              const std::string cookie = Utf8(answer.toString());
              if (!cookie.empty()) {
                output_.report(platform::BROWSER_COOKIE_REPLY, 0, cookie);
              }
            });
}

void BrowserHost::AnswerGameUrl() {
  // This is the script of a completed page with its scroll and dialog arguments off; only the
  // lists of game addresses in its answer are used here.
  RunScript(CompletedPageScript(false, 0, false), [this](const QVariant& answer) {
    const QVariantList parts = answer.toList();
    if (parts.size() != 5) {
      return;
    }
    std::vector<std::string> game = Strings(parts[1]);
    // The second list is a fallback, read only when the first has no entry.
    if (game.empty()) {
      game = Strings(parts[2]);
    }
    // Without an address nothing is sent, unlike OnCompletedPage, which reports an empty one.
    if (!game.empty() && !game.front().empty()) {
      output_.report(platform::BROWSER_GAME_URL, 0, game.front());
    }
  });
}

void BrowserHost::OnLoadFinished(bool ok) {
  // This comes before the test of ok because a failed load can change the history as well.
  ReportCommandState();
  if (!ok) {
    return;
  }
  // Touch scrolling is requested only while no command has turned scrolling off.
  const bool touch_scroll = (host_ui_flags_ & platform::kHostFlagNoScroll) == 0;
  RunScript(CompletedPageScript(touch_scroll, scroll_flags_,
                                (host_ui_flags_ & platform::kHostFlagDialog) != 0),
            [this](const QVariant& answer) { OnCompletedPage(answer); });
}

void BrowserHost::OnCompletedPage(const QVariant& answer) {
  const QVariantList parts = answer.toList();
  // The script answers with five parts: the cookie text, two lists of game addresses and two lists
  // for the icon choice. Any other shape means it did not run as expected, and nothing is
  // reported.
  if (parts.size() != 5) {
    return;
  }
  // The address is read again because the answer arrives some time after the load finished.
  current_url_ = UrlText(page_->url());
  std::vector<std::string> game = Strings(parts[1]);
  if (game.empty()) {
    game = Strings(parts[2]);
  }
  output_.report(platform::BROWSER_DOCUMENT_COOKIE, 0, Utf8(parts[0].toString()));
  // An empty text is sent when the page has no game, so every completed page produces the same
  // four reports in the same order.
  output_.report(platform::BROWSER_GAME_URL, 0, game.empty() ? std::string() : game.front());
  output_.report(platform::BROWSER_DOCUMENT_COMPLETE, 0, current_url_);
  output_.report(platform::BROWSER_FAVICON, 0,
                 FavIconUrl(current_url_, Strings(parts[3]), Strings(parts[4])));
}

void BrowserHost::ReportCommandState() {
  const int back = page_->history()->canGoBack() ? 1 : 0;
  const int forward = page_->history()->canGoForward() ? 1 : 0;
  // Only changes are posted. The stored value starts at -1, so the first call posts both states;
  // after that 0 to 0 sends nothing and 0 to 1 sends one message.
  if (back != can_go_back_) {
    can_go_back_ = back;
    output_.post(platform::WM_BROWSER_COMMANDSTATE, platform::kCommandNavigateBack,
                 static_cast<uint32_t>(back));
  }
  if (forward != can_go_forward_) {
    can_go_forward_ = forward;
    output_.post(platform::WM_BROWSER_COMMANDSTATE, platform::kCommandNavigateForward,
                 static_cast<uint32_t>(forward));
  }
}

}  // namespace browser
