#include <gtest/gtest.h>

#include <algorithm>

#include "platform/browser_protocol.h"
#include "qxbrowser_rig.h"
#include "support/http_test_server.h"

namespace {

using namespace std::chrono_literals;
using browser_test::FromHost;
using browser_test::QxBrowserRig;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;

HttpTestResponse Html(std::string body,
                      std::vector<std::pair<std::string, std::string>> headers = {}) {
  headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  return {.status = 200, .headers = std::move(headers), .body = std::move(body)};
}

HttpTestResponse Redirect(const std::string& to) {
  return {.status = 302, .headers = {{"Location", to}}, .body = ""};
}

std::vector<std::string> Texts(const std::vector<FromHost>& reports) {
  std::vector<std::string> texts;
  for (const FromHost& r : reports) {
    texts.push_back(r.text);
  }
  return texts;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(QxBrowser, ReportsWhatAPlainHttpPageHolds) {
  HttpTestServer server;
  server.Serve("/page1",
               Html("<!DOCTYPE html><html><head><title>Page one \xe4\xb8\xad</title>"
                    "<link rel=\"shortcut icon\" href=\"/img/fav.ico\"></head>"
                    "<body style=\"margin:0\"><div style=\"width:500px;height:700px\">"
                    "<input id=\"gameurl\" value=\"http://game.example/play\"></div>"
                    "</body></html>",
                    {{"Set-Cookie", "a=1; path=/"}, {"Set-Cookie", "b=2"},
                     {"Set-Cookie", "c=3"}}));
  server.Serve("/r1", Redirect("/r2"));
  server.Serve("/r2", Redirect("/page2"));
  server.Serve("/page2", Html("<html><head><title>Two</title></head><body>two</body></html>"));
  QxBrowserRig rig;
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.Start());
  rig.Post(platform::WM_BROWSER_MOVE, 0x00640064, 0x044C0384);  // (100, 100) to (1100, 900)

  const std::string page1 = server.Url("/page1");
  ASSERT_TRUE(rig.Load(page1));
  ASSERT_TRUE(rig.WaitForReport(platform::BROWSER_FAVICON, [](auto&) { return true; }));
  EXPECT_TRUE(rig.WaitForReport(platform::BROWSER_TITLE,
                                [](const std::string& t) { return t == "Page one \xe4\xb8\xad"; }));
  EXPECT_EQ(Texts(rig.reports(platform::BROWSER_NAVIGATE_COMPLETE)),
            std::vector<std::string>{page1});
  EXPECT_EQ(Texts(rig.reports(platform::BROWSER_DOCUMENT_COOKIE)),
            std::vector<std::string>{"a=1; b=2; c=3"});
  EXPECT_EQ(Texts(rig.reports(platform::BROWSER_GAME_URL)),
            std::vector<std::string>{"http://game.example/play"});
  EXPECT_EQ(Texts(rig.reports(platform::BROWSER_FAVICON)),
            std::vector<std::string>{server.Url("/img/fav.ico")});
  EXPECT_TRUE(Has(Texts(rig.reports(platform::BROWSER_REQUEST_URL)), page1));
  const auto cookies = Texts(rig.reports(platform::BROWSER_RESPONSE_COOKIES));
  ASSERT_EQ(cookies.size(), 3u);
  for (const char* name : {"a=1", "b=2", "c=3"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::count_if(cookies.begin(), cookies.end(),
                            [&](const std::string& c) {
                              return c.rfind(name, 0) == 0 && c.ends_with("\r\n ");
                            }),
              1);
  }

  rig.Post(platform::WM_BROWSER_GETBODYSIZE);
  const auto body = rig.WaitForPost(platform::WM_BROWSER_BODYSIZE);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->wparam, 1000u);  // the body spans the popup
  EXPECT_EQ(body->lparam, 700u);   // and is as high as its content

  // Both hops of a redirect chain, then the target; the history now goes back.
  rig.Forget();
  rig.Command(platform::BROWSER_NAVIGATE, server.Url("/r1"));
  ASSERT_TRUE(rig.WaitForReport(platform::BROWSER_DOCUMENT_COMPLETE,
                                [&](const std::string& t) { return t == server.Url("/page2"); }));
  const auto requests = Texts(rig.reports(platform::BROWSER_REQUEST_URL));
  for (const char* path : {"/r1", "/r2", "/page2"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), server.Url(path)), 1);
  }
  const auto states = rig.posts(platform::WM_BROWSER_COMMANDSTATE);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back().wparam, platform::kCommandNavigateBack);
  EXPECT_EQ(states.back().lparam, 1u);

  rig.Post(platform::WM_BROWSER_CLOSE);
  ASSERT_TRUE(rig.process().waitForFinished(10000));
  EXPECT_EQ(rig.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(rig.process().exitCode(), 0);
}

}  // namespace
