// The applications tab's page: where the user's own applications and the browser lie, what
// its two buttons do, and which of the page's new windows go to the user's web browser.

#include "base/service_settings.h"
#include "contacts_test_env.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/my_app_tree.h"
#include "ui/ui_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

using mainwnd_test::FakeMainWndClient;

TEST(ApplicationsPage, HoldsTheUsersApplicationsAboveThePageOnePixelInFromTheSides) {
  ui::ManualClock clock{0};
  FakeMainWndClient client;
  contacts::TestClient contacts;
  client.contacts = &contacts;
  (void)client.config.SetUser("1000");
  MainPanel panel(client);
  ApplicationsPage& page = panel.applications_page();
  // No host program here: the control keeps its background (the end-to-end suite has one).
  page.browser().SetHostProgramForTesting("/nonexistent/qxbrowser");
  panel.main_tabs().SetActiveTab(kApplicationsTab);
  panel.resize(363, 650);
  panel.show();
  EXPECT_EQ(panel.main_tabs().GetTab(kApplicationsTab)->page, &page);
  EXPECT_EQ(page.size(), panel.main_tabs().page_area().size());
  // The user's own applications on top (here still the waiting line), the page below them.
  ASSERT_NE(page.app_tree(), nullptr);
  const QRect list = page.app_tree()->geometry();
  EXPECT_EQ(list.left(), 1);
  EXPECT_EQ(list.width(), page.width() - 2);
  EXPECT_EQ(list.height(), page.app_tree()->ContentHeight());  // one line and the frame
  EXPECT_GE(list.height(), MyAppItemCtrl::kHeight);
  EXPECT_LT(page.refresh_button()->geometry().bottom(), list.top());
  EXPECT_LT(page.more_apps_button()->geometry().bottom(), list.top());
  EXPECT_GT(page.more_apps_button()->x(), page.refresh_button()->x());
  EXPECT_EQ(page.browser().geometry(),
            QRect(1, list.bottom() + 2, page.width() - 2, page.height() - list.bottom() - 2));
  EXPECT_GT(page.height(), 500);

  // The more button opens the application centre; refresh without a list does nothing.
  page.more_apps_button()->WhenAction();
  EXPECT_EQ(client.web_pages,
            std::vector<std::string>{jwbase::GetServiceSettings().web_root + "appcenter/"});
  page.refresh_button()->WhenAction();
}

TEST(ApplicationsPage, OnlyWebAddressesOpenInTheUsersBrowser) {
  FakeMainWndClient client;  // the application
  ApplicationsPage page;
  std::vector<std::string> opened;
  page.open_web_page = [&](const QString& url) { opened.push_back(url.toStdString()); };
  for (const char* url : {"https://apps.example/games", "javascript:alert(1)",
                          "http://apps.example/notes", "file:///etc/passwd", "about:blank", ""}) {
    page.browser().WhenNewWindow(url, 0);
  }
  EXPECT_EQ(opened,
            (std::vector<std::string>{"https://apps.example/games", "http://apps.example/notes"}));
}

}  // namespace
}  // namespace jwtalk
