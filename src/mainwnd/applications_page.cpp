#include "mainwnd/applications_page.h"

#include "base/service_settings.h"
#include "ctrls/web_browser.h"
#include "net/logging.h"

#include <QResizeEvent>

#include <algorithm>

namespace jwtalk {

namespace {

// The host's own user interface and the page's scroll bars, as the tab shows them.
constexpr int kBrowserFlags = 1;
constexpr int kPageFlags = 1;

}  // namespace

ApplicationsPage::ApplicationsPage(QWidget* parent)
    : QWidget(parent), open_web_page(ctrls::LaunchWebBrowser), browser_(this) {
  browser_.SetBrowserFlags(kBrowserFlags);
  browser_.SetPageFlags(kPageFlags);
  browser_.WhenNewWindow = [this](const std::string& url, uint32_t) { OnNewWindow(url); };
  browser_.Navigate(jwbase::GetServiceSettings().app_recommend_page);
}

void ApplicationsPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  browser_.setGeometry(1, 0, std::max(0, width() - 2), height());
}

void ApplicationsPage::OnNewWindow(const std::string& url) {
  // The address comes from web content: a script or file address is not for the desktop.
  const QString address = QString::fromStdString(url);
  if (!ctrls::IsWebUrl(address)) {
    net::LogLine(net::LogSeverity::kWarning)
        << "applications page: a new window that is not a web page was not opened";
    return;
  }
  if (open_web_page) {
    open_web_page(address);
  }
}

}  // namespace jwtalk
