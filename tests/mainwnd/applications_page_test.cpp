// The applications tab's page: where its browser lies and which of the page's new windows go
// to the user's web browser.

#include "contacts_test_env.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/main_panel.h"
#include "ui/ui_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

using mainwnd_test::FakeMainWndClient;

TEST(ApplicationsPage, FillsItsTabOnePixelInFromTheSides) {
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
  EXPECT_EQ(page.browser().geometry(), QRect(1, 0, page.width() - 2, page.height()));
  EXPECT_GT(page.height(), 500);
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
