/*
 * Stacks an optional list of applications with two buttons above a browser control. The
 * constructor starts the browser on the recommended page, and ShowApplications adds the list
 * later. LayOut places everything from the current sizes; it runs after ShowApplications, on a
 * resize and when the list reports a new content height. New windows asked for by the page pass
 * through OnNewWindow, which lets web addresses out to open_web_page.
 */
#include "mainwnd/applications_page.h"

#include "base/service_settings.h"
#include "ctrls/web_browser.h"
#include "mainwnd/app_downloader.h"
#include "mainwnd/main_wnd_client.h"
#include "mainwnd/my_app_tree.h"
#include "net/logging.h"
#include "skin/bind/skin_items.h"

#include <QResizeEvent>

#include <algorithm>

namespace jwtalk {

namespace {

// The host's own user interface and the page's scroll bars, as the tab shows them.
constexpr int kBrowserFlags = 1;
constexpr int kPageFlags = 1;
// The list takes at most this many rows' height; more rows scroll.
constexpr int kMaxListRows = 6;
constexpr int kBarHeight = 24;  // the buttons' bar above the list

}  // namespace

ApplicationsPage::ApplicationsPage(QWidget* parent)
    : QWidget(parent), open_web_page(ctrls::LaunchWebBrowser), browser_(this) {
  browser_.SetBrowserFlags(kBrowserFlags);
  browser_.SetPageFlags(kPageFlags);
  browser_.WhenNewWindow = [this](const std::string& url, uint32_t) { OnNewWindow(url); };
  browser_.Navigate(jwbase::GetServiceSettings().app_recommend_page);
}

// Defined here because unique_ptr needs the complete MyAppTree to delete it, and the header only
// declares that class.
ApplicationsPage::~ApplicationsPage() = default;

void ApplicationsPage::ShowApplications(MainWndClient& client) {
  app_tree_ = std::make_unique<MyAppTree>(client, this);
  skin::ApplySkin<ctrls::TreeCtrl>(app_tree_.get(), "main_myapp_panel");
  app_tree_->WhenContentHeight = [this] { LayOut(); };
  refresh_ = std::make_unique<ctrls::Button>(this);
  skin::ApplySkin<ctrls::Button>(refresh_.get(), "applist_refreshlist_btn");
  refresh_->setToolTip(QStringLiteral("刷新列表"));
  // The button handlers keep a reference to the client, so it must outlive these buttons.
  refresh_->WhenAction = [&client] {
    if (AppDownloader* downloader = client.GetAppDownloader()) {
      downloader->Request(true);
    }
  };
  more_apps_ = std::make_unique<ctrls::Button>(this);
  skin::ApplySkin<ctrls::Button>(more_apps_.get(), "applist_moreapp_btn");
  more_apps_->setToolTip(QStringLiteral("更多应用"));
  more_apps_->WhenAction = [&client] {
    client.OpenWebPage(jwbase::GetServiceSettings().web_root + "appcenter/");
  };
  // Qt leaves a child hidden when it is added to a parent that is already visible, so each one is
  // shown explicitly.
  for (QWidget* child :
       std::initializer_list<QWidget*>{refresh_.get(), more_apps_.get(), app_tree_.get()}) {
    child->show();
  }
  LayOut();
}

void ApplicationsPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void ApplicationsPage::LayOut() {
  const int inner = std::max(0, width() - 2);
  int top = 0;
  // The list stands for both buttons too: LayOut must not run between the list's creation and
  // theirs.
  if (app_tree_) {
    const QSize more = more_apps_->sizeHint();
    const QSize refresh = refresh_->sizeHint();
    // Placed from the right: at width 200 inner is 198, so a 20-pixel button starts at 175 and a
    // 20-pixel refresh button at 151.
    more_apps_->setGeometry(1 + inner - more.width() - 4, (kBarHeight - more.height()) / 2,
                            more.width(), more.height());
    refresh_->setGeometry(more_apps_->x() - refresh.width() - 4,
                          (kBarHeight - refresh.height()) / 2, refresh.width(), refresh.height());
    const int list = std::min(app_tree_->ContentHeight(), kMaxListRows * MyAppItemCtrl::kHeight);
    app_tree_->setGeometry(1, kBarHeight, inner, list);
    top = kBarHeight + list + 1;
  }
  // Without a list the browser starts at 0; a page shorter than the list gives it height 0, not a
  // negative one.
  browser_.setGeometry(1, top, inner, std::max(0, height() - top));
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
