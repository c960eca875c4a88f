// A picture of the greeting window for a person to look at: its page drawn by the real browser
// host, on an X server of its own.

#include "builtin_skin_screens.h"
#include "notify/reminder_wnd.h"
#include "support/http_test_server.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "support/wait_until.h"
#include "talk/pump_payloads.h"

#include <QColor>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#ifdef ZARN_BUILD_BIN_DIR

namespace {

using namespace std::chrono_literals;

constexpr char kGreetingPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
html, body { height: 100%; }
body { margin: 0; font-family: sans-serif; background: linear-gradient(#fdf6e3, #f3e2c0);
       color: #5a4632; }
h1 { font-size: 18px; margin: 18px 16px 8px; color: #b5542b; }
p { font-size: 13px; margin: 0 16px 8px; line-height: 1.5; }
a { color: #2a64b0; }
</style></head><body>
<h1>新年快乐！</h1>
<p>感谢你一年来的陪伴。今天登录即可领取新年礼包，和好友一起分享节日的快乐。</p>
<p><a href="http://www.social.example/gift" target="_blank">领取礼包</a></p>
</body></html>)";

class NamedClient final : public jwtalk::ReminderClient {
 public:
  std::string MakeTicketRedirectUrl(const std::string& url) override { return url; }
  void OpenWebPage(const std::string&) override {}
  std::string GetSelfDisplayName() override { return "王小明"; }
};

TEST(ReminderScreens, AGreetingWithItsPage) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  notify_test::LoadBuiltInSkin();
  notify_test::RelaxSanitizerForBrowserHost();
  testing_support::HttpTestServer server;
  server.Serve("/greeting", {.headers = {{"Content-Type", "text/html; charset=utf-8"}},
                             .body = kGreetingPage});
  auto reminder = std::make_unique<jwtalk::Reminder>();
  reminder->kind = 1;
  reminder->width = 320;
  reminder->height = 220;
  reminder->url = server.Url("/greeting");
  reminder->delay = -1;
  reminder->topmost = 1;
  NamedClient client;
  jwtalk::ReminderWnd window(client, std::move(reminder));
  window.SetBrowserHostForTesting(ZARN_BUILD_BIN_DIR "/qxbrowser");
  window.Setup();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return window.IsPageShown(); }, 60s))
      << "the browser host did not load the page";
  // The host paints its window a moment after it reported the document: the page's own
  // ground shows in the middle of the window.
  const auto page_drawn = [&] {
    const QPoint middle = window.mapToGlobal(window.rect().center());
    const QImage pixel =
        window.screen()->grabWindow(0, middle.x(), middle.y(), 1, 1).toImage();
    return !pixel.isNull() && pixel.pixelColor(0, 0) != QColor(Qt::white) &&
           pixel.pixelColor(0, 0) != QColor(Qt::black);
  };
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(page_drawn, 30s))
      << "the browser host did not draw the page";
  // What the screen shows there: the page is the host's window over ours, which raising ours
  // (as the usual picture helper does) would cover.
  const QRect frame = window.frameGeometry();
  ASSERT_TRUE(testing_support::SavePng(
      window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage(),
      "reminder_greeting"));
  window.Close();
}

}  // namespace

#endif  // ZARN_BUILD_BIN_DIR
