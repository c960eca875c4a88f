/*
 * Runs the qxbrowser program as a child process and checks, from its owner's side, what it
 * reports, shows on a private X server and asks of local web servers. A test serves its pages,
 * starts the rig, posts settings and a rectangle, navigates, then waits for the host's answers.
 * The waits pump the owner's channel into one list of received messages, and reports() and posts()
 * read that list without pumping, so a wait has to come before a check. Load() and Forget() empty
 * the list, which limits later checks to what came since. Start() has to succeed before anything
 * is posted, because it learns the host's handle from the hello message.
 */
#include "platform/browser_protocol.h"
#include "qxbrowser_rig.h"
#include "support/http_test_server.h"
#include "support/test_ca.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;
using browser_test::FromHost;
using browser_test::QxBrowserRig;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;

// Builds a 200 answer with an HTML body. The content type is added after the caller's headers, and
// as the headers are a list of pairs, a name may occur more than once: that is how one page sends
// three Set-Cookie headers.
HttpTestResponse Html(std::string body,
                      std::vector<std::pair<std::string, std::string>> headers = {}) {
  headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  return {.status = 200, .headers = std::move(headers), .body = std::move(body)};
}

// Builds a 302 answer with an empty body. The target may be a bare path such as /r2, which the
// browser resolves against the address it asked for, so callers need not know the server's port.
HttpTestResponse Redirect(const std::string& to) {
  return {.status = 302, .headers = {{"Location", to}}, .body = ""};
}

// Keeps the order of arrival and any duplicates. Comparing the result with a list of one text
// therefore also checks that the report came exactly once.
std::vector<std::string> Texts(const std::vector<FromHost>& reports) {
  std::vector<std::string> texts;
  for (const FromHost& r : reports) {
    texts.push_back(r.text);
  }
  return texts;
}

// Looks for a whole, exact text. It serves where other reports of the same code may stand beside
// the expected one.
bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Loads one page that holds a title, an icon link, a game input and three cookies, and compares
// each kind of report. It then asks for the body size, follows a redirect chain and closes the
// host by message.
TEST(QxBrowser, ReportsWhatAPlainHttpPageHolds) {
  HttpTestServer server;
  // The title holds a character outside ASCII as UTF-8 bytes, so the title check also covers the
  // encoding on the way from page to owner.
  server.Serve("/page1",
               Html("<!DOCTYPE html><html><head><title>Page one \xe4\xb8\xad</title>"
                    "<link rel=\"shortcut icon\" href=\"/img/fav.ico\"></head>"
                    "<body style=\"margin:0\"><div style=\"width:500px;height:700px\">"
                    "<input id=\"gameurl\" value=\"http://game.example/play\"></div>"
                    "</body></html>",
                    {{"Set-Cookie", "a=1; path=/"}, {"Set-Cookie", "b=2"}, {"Set-Cookie", "c=3"}}));
  server.Serve("/r1", Redirect("/r2"));
  server.Serve("/r2", Redirect("/page2"));
  server.Serve("/page2", Html("<html><head><title>Two</title></head><body>two</body></html>"));
  QxBrowserRig rig;
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.Start());
  rig.Post(platform::WM_BROWSER_MOVE, 0x00640064, 0x044C0384);  // (100, 100) to (1100, 900)

  const std::string page1 = server.Url("/page1");
  ASSERT_TRUE(rig.Load(page1));
  // Load() returns at the document-complete report, so the icon's report gets a wait of its own.
  // The exact lists below are read without waiting and need their reports to have come by now. A
  // wait also finds a report that is already in the list.
  ASSERT_TRUE(rig.WaitForReport(platform::BROWSER_FAVICON, [](auto&) { return true; }));
  EXPECT_TRUE(rig.WaitForReport(platform::BROWSER_TITLE,
                                [](const std::string& t) { return t == "Page one \xe4\xb8\xad"; }));
  EXPECT_EQ(Texts(rig.reports(platform::BROWSER_NAVIGATE_COMPLETE)),
            std::vector<std::string>{page1});
  // The three cookies come as one text in the form of document.cookie: pairs joined by a semicolon
  // and a space, without attributes such as path.
  EXPECT_EQ(Texts(rig.reports(platform::BROWSER_DOCUMENT_COOKIE)),
            std::vector<std::string>{"a=1; b=2; c=3"});
  EXPECT_EQ(Texts(rig.reports(platform::BROWSER_GAME_URL)),
            std::vector<std::string>{"http://game.example/play"});
  EXPECT_EQ(Texts(rig.reports(platform::BROWSER_FAVICON)),
            std::vector<std::string>{server.Url("/img/fav.ico")});
  // A search and not an exact list, since a page can cause further requests, for example for its
  // icon.
  EXPECT_TRUE(Has(Texts(rig.reports(platform::BROWSER_REQUEST_URL)), page1));
  // Unlike the document's cookie text, these reports come one for each Set-Cookie header, three
  // here.
  const auto cookies = Texts(rig.reports(platform::BROWSER_RESPONSE_COOKIES));
  ASSERT_EQ(cookies.size(), 3u);
  for (const char* name : {"a=1", "b=2", "c=3"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::count_if(cookies.begin(), cookies.end(),
                            [&](const std::string& c) {
                              // rfind with position 0 is a prefix test, so attributes may follow
                              // the pair. The text has to end in CR, LF and a space. Counting by
                              // prefix leaves the order of the three open but still catches a
                              // duplicate.
                              return c.rfind(name, 0) == 0 && c.ends_with("\r\n ");
                            }),
              1);
  }

  // The answer has the width in wparam and the height in lparam. The popup is 1100 - 100 = 1000
  // wide and 900 - 100 = 800 high, so a height of 700 can't be the popup's own.
  rig.Post(platform::WM_BROWSER_GETBODYSIZE);
  const auto body = rig.WaitForPost(platform::WM_BROWSER_BODYSIZE);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->wparam, 1000u);  // the body spans the popup
  EXPECT_EQ(body->lparam, 700u);   // and is as high as its content

  // Both hops of a redirect chain, then the target; the history now goes back.
  rig.Forget();
  // Load() would not do here: it waits for a completion report of the address it was given, while
  // this navigation starts at /r1 and completes at /page2.
  rig.Command(platform::BROWSER_NAVIGATE, server.Url("/r1"));
  ASSERT_TRUE(rig.WaitForReport(platform::BROWSER_DOCUMENT_COMPLETE,
                                [&](const std::string& t) { return t == server.Url("/page2"); }));
  const auto requests = Texts(rig.reports(platform::BROWSER_REQUEST_URL));
  for (const char* path : {"/r1", "/r2", "/page2"}) {
    SCOPED_TRACE(path);
    // Exactly one request report for each hop: a missing hop and a hop reported twice both fail.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), server.Url(path)), 1);
  }
  // The state can be posted several times during a navigation, so the last post decides. Going
  // back is possible because /page1 was loaded before.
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

namespace {

// A page whose title tells what the host did to it: the root's overflow styles and whether
// its text can be selected, read after the host's completion script had its turn.
constexpr char kStylePage[] =
    "<!DOCTYPE html><html><head><title>styles</title><script>"
    "window.addEventListener('load', () => setTimeout(() => {"
    "  const s = document.documentElement.style;"
    "  document.title = 'x=' + s.overflowX + ' y=' + s.overflowY + ' sel=' + s.userSelect;"
    "}, 300));</script></head><body>text</body></html>";

// Covers three things in one host: the styles put on a page, links and scripts that want a new
// window, and failed navigations. Each part starts from an emptied list of messages.
TEST(QxBrowser, ReportsErrorsAndNewWindowsAndStylesThePage) {
  HttpTestServer server;
  server.Serve("/styles", Html(kStylePage));
  // The script calls window.open first and clicks the link after it, which fixes the order of the
  // two reports: /popup, then /blank.
  server.Serve("/opener",
               Html("<!DOCTYPE html><html><body><a id=\"a\" href=\"/blank\" target=\"_blank\">"
                    "x</a><script>window.open('/popup');"
                    "document.getElementById('a').click();</script></body></html>"));
  server.Serve("/gone", {.status = 404, .headers = {}, .body = ""});
  QxBrowserRig rig;
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.Start());
  // The settings go out before the navigation, because the page reads its styles just once, 300 ms
  // after its load event. With these two the title is expected to read x=auto y=hidden sel=none.
  rig.Post(platform::WM_BROWSER_SETSCROLL, platform::kScrollHideVertical);
  rig.Post(platform::WM_BROWSER_SETHOSTFLAGS, platform::kHostFlagDialog);
  rig.Post(platform::WM_BROWSER_MOVE, 0x00640064, 0x01F401F4);

  ASSERT_TRUE(rig.Load(server.Url("/styles")));
  EXPECT_TRUE(rig.WaitForReport(platform::BROWSER_TITLE, [](const std::string& t) {
    return t == "x=auto y=hidden sel=none";
  }));

  ASSERT_TRUE(rig.Load(server.Url("/opener")));
  // Waiting for at least two, and not for exactly two, leaves it to the size check after the
  // marker to catch a third report.
  ASSERT_TRUE(rig.WaitFor([&] { return rig.reports(platform::BROWSER_NEW_WINDOW).size() >= 2; }));
  rig.Post(platform::WM_BROWSER_GETBODYSIZE);  // a marker: nothing more is on its way
  // Load() emptied the list, so this can't be the answer to an earlier request.
  ASSERT_TRUE(rig.WaitForPost(platform::WM_BROWSER_BODYSIZE));
  const auto windows = rig.reports(platform::BROWSER_NEW_WINDOW);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].text, server.Url("/popup"));
  EXPECT_EQ(windows[1].text, server.Url("/blank"));
  // Just this one bit is compared, so other bits of extra do not matter. The first window of the
  // page carries it and the second does not.
  EXPECT_EQ(windows[0].extra & platform::kNewWindowFirst, platform::kNewWindowFirst);
  EXPECT_EQ(windows[1].extra & platform::kNewWindowFirst, 0u);
  EXPECT_EQ(server.request_count("/popup") + server.request_count("/blank"), 0);  // none opened

  // An HTTP error and a port nobody listens on: report 4 with the status or the net error.
  rig.Forget();
  rig.Command(platform::BROWSER_NAVIGATE, server.Url("/gone"));
  const auto not_found =
      rig.WaitForReport(platform::BROWSER_NAVIGATE_ERROR, [](auto&) { return true; });
  ASSERT_TRUE(not_found);
  // An HTTP failure carries the positive status, 404 here, and an empty second field.
  EXPECT_EQ(platform::ParseNavigateErrorText(not_found->text),
            (platform::NavigateError{server.Url("/gone"), "", 404}));
  rig.Forget();
  const std::string closed =
      "http://127.0.0.1:" + std::to_string(testing_support::FreeLoopbackPort()) + "/";
  rig.Command(platform::BROWSER_NAVIGATE, closed);
  const auto refused =
      rig.WaitForReport(platform::BROWSER_NAVIGATE_ERROR, [](auto&) { return true; });
  ASSERT_TRUE(refused);
  const auto error = platform::ParseNavigateErrorText(refused->text);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->url, closed);
  // The web engine's network errors are negative numbers and HTTP statuses are positive, so the
  // sign tells the two apart. The exact error is left open.
  EXPECT_LT(error->status, 0);
}

// Uses the same page as the style test, but with the flag for no scroll bars: the request to hide
// the vertical bar must then leave the page's styles empty. It also follows a cookie given by the
// owner to the page and to the server.
TEST(QxBrowser, LeavesTheScrollStylesAloneWithoutScrollBarsAndSetsCookiesForTheSite) {
  HttpTestServer server;
  server.Serve("/styles", Html(kStylePage));
  QxBrowserRig rig;
  ASSERT_TRUE(rig.ready());
  // The web host named here is the test server's own address, so the cookie set below belongs to
  // the site that is loaded.
  ASSERT_TRUE(rig.Start({{platform::kBrowserWebHostVariable, "127.0.0.1"}}));
  // Sent before the first navigation, since the very first request for the page has to carry the
  // cookie already.
  rig.Command(platform::BROWSER_SET_COOKIE, "k=v; Xeferer=http://ref/");
  rig.Post(platform::WM_BROWSER_SETHOSTFLAGS, platform::kHostFlagNoScroll);
  rig.Post(platform::WM_BROWSER_SETSCROLL, platform::kScrollHideVertical);
  rig.Post(platform::WM_BROWSER_MOVE, 0x00640064, 0x01F401F4);

  ASSERT_TRUE(rig.Load(server.Url("/styles")));
  EXPECT_TRUE(rig.WaitForReport(platform::BROWSER_TITLE,
                                [](const std::string& t) { return t == "x= y= sel="; }));
  EXPECT_EQ(Texts(rig.reports(platform::BROWSER_DOCUMENT_COOKIE)),
            std::vector<std::string>{"k=v; Xeferer=http://ref/"});
  EXPECT_TRUE(rig.reports(platform::BROWSER_RESPONSE_COOKIES).empty());  // none came from http
  // The server's view completes the check: the text arrives unchanged in the Cookie header as well
  // as in the document. The request surely exists here, as the load above has succeeded.
  EXPECT_EQ(server.LastRequest("/styles")->Header("cookie"), "k=v; Xeferer=http://ref/");
}

}  // namespace

namespace {

// Runs qxbrowser with `arguments` and no X server at all: a start that went as far as a
// window would fail for want of a display.
int ExitCodeWithoutWindow(const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Both settings are needed: without a display name and with the xcb platform forced, Qt can't
  // fall back on another platform the tester's environment might name.
  environment.remove("DISPLAY");
  environment.insert("QT_QPA_PLATFORM", "xcb");
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(ZARN_BUILD_BIN_DIR "/qxbrowser"), arguments);
  // This is also false when the program could not be started. The result is then -1, and a crash
  // gives -2, so neither can be taken for the exit code 0 that callers expect.
  if (!process.waitForFinished(30000)) {  // a bound for a loaded machine, not a speed target
    process.kill();
    process.waitForFinished();
    return -1;
  }
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

// Runs the program with owner arguments that are missing, malformed or name an owner that is gone.
// Each run has to end with code 0 before it needs a display.
TEST(QxBrowser, EndsAtOnceWithoutALiveOwner) {
  auto dead = platform::MessageChannel::Create();
  ASSERT_NE(dead, nullptr);
  const QString dead_handle = QString::number(dead->handle());
  // Creating a channel and dropping it yields a handle that was real a moment ago, a better dead
  // owner than an invented number.
  dead.reset();
  // The cases vary the option's case, its slash and its value. 99999999999 exceeds 4294967295, the
  // largest 32-bit number. The last case puts another argument in front of the dead handle.
  const QStringList kCases[] = {
      {},
      {"/HWND=5"},
      {"/hwnd="},
      {"hwnd=5"},
      {"/hwnd=0"},
      {"/hwnd=abc"},
      {"/hwnd=99999999999"},
      {"/hwnd=" + dead_handle},
      {"/xid=1", "/hwnd=" + dead_handle},
  };
  for (const QStringList& arguments : kCases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    EXPECT_EQ(ExitCodeWithoutWindow(arguments), 0);
  }
}

TEST(QxBrowser, FollowsItsOwnerAndEndsWithIt) {
  QxBrowserRig rig;
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.Start());
  const pid_t pid = static_cast<pid_t>(rig.process().processId());
  // No window is shown before the control's first rectangle.
  rig.Post(platform::WM_BROWSER_GETBODYSIZE);
  // The answer shows that the host is up and handling messages, so the missing window below is not
  // just a slow start.
  ASSERT_TRUE(rig.WaitForPost(platform::WM_BROWSER_BODYSIZE));
  EXPECT_FALSE(rig.x().FindWindow(pid, "qxbrowser"));

  // The rectangle is given by its corners: 460 - 60 = 400 wide and 370 - 70 = 300 high, as the
  // wait below expects.
  const platform::MoveWords words = platform::PackMove({60, 70, 460, 370});
  rig.Post(platform::WM_BROWSER_MOVE, words.wparam, words.lparam);
  std::optional<uint64_t> popup;
  ASSERT_TRUE(rig.WaitFor([&] {
    // Looked up again on each turn, because the window can exist before it has its final place and
    // size. The last value found stays in popup for the checks that follow.
    popup = rig.x().FindWindow(pid, "qxbrowser");
    if (!popup) {
      return false;
    }
    const auto s = rig.x().State(*popup);
    return s.x == 60 && s.y == 70 && s.width == 400 && s.height == 300;
  }));
  EXPECT_EQ(rig.x().State(*popup).transient_for, rig.owner_x11_window());
  // Right equals left and bottom equals top. Such an empty rectangle hides the popup, and the
  // former rectangle shows it again.
  const platform::MoveWords empty = platform::PackMove({60, 70, 60, 70});
  rig.Post(platform::WM_BROWSER_MOVE, empty.wparam, empty.lparam);
  ASSERT_TRUE(rig.WaitFor([&] { return !rig.x().State(*popup).mapped; }));
  rig.Post(platform::WM_BROWSER_MOVE, words.wparam, words.lparam);
  ASSERT_TRUE(rig.WaitFor([&] { return rig.x().State(*popup).mapped; }));

  // Closing the popup the way a window manager does asks the owner to close instead.
  rig.x().AskToClose(*popup);
  const auto close = rig.WaitForPost(platform::WM_SYSCOMMAND);
  ASSERT_TRUE(close);
  EXPECT_EQ(close->wparam, platform::SC_CLOSE);
  EXPECT_TRUE(rig.x().State(*popup).mapped);
  EXPECT_EQ(rig.process().state(), QProcess::Running);

  // The host polls its owner every 300 ms; how soon it ends on a loaded machine is no test's
  // business, only that it ends by itself, cleanly.
  rig.CloseOwner();
  // With the owner's channel gone, Pump() has nothing left to read, so the wait is on the process
  // itself.
  ASSERT_TRUE(rig.process().waitForFinished(10000));
  EXPECT_EQ(rig.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(rig.process().exitCode(), 0);
}

// The web engine's surface replaces the popup's X window once a page shows: the new window
// must still be transient for the control's top-level window, or a window manager stacks the
// popup under a main window that is kept on top. And the page fills the control's rectangle.
TEST(QxBrowser, StaysTransientForItsOwnerWhenThePageReplacesItsWindow) {
  HttpTestServer server;
  server.Serve("/green", Html("<!DOCTYPE html><html><head><title>g</title></head>"
                              "<body style=\"margin:0;background:#20c040\"></body></html>"));
  QxBrowserRig rig;
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.Start());
  const pid_t pid = static_cast<pid_t>(rig.process().processId());
  const platform::MoveWords words = platform::PackMove({60, 70, 460, 370});
  rig.Post(platform::WM_BROWSER_MOVE, words.wparam, words.lparam);
  ASSERT_TRUE(rig.Load(server.Url("/green")));
  // An area holds a position and a size, unlike the corners given to PackMove: the same rectangle
  // reads 60, 70, 400, 300 here.
  const browser_test::X11Probe::Area control{60, 70, 400, 300};
  ASSERT_TRUE(rig.WaitFor([&] { return rig.x().FindColour(control, 0x20c040) == control; }));
  // The lookup comes after the page's colour has filled the area, so it finds the window that
  // shows the page and not one it replaced.
  const std::optional<uint64_t> popup = rig.x().FindWindow(pid, "qxbrowser");
  ASSERT_TRUE(popup);
  EXPECT_EQ(rig.x().State(*popup).transient_for, rig.owner_x11_window());

  // Hidden and shown again, it keeps its owner too.
  const platform::MoveWords empty = platform::PackMove({60, 70, 60, 70});
  rig.Post(platform::WM_BROWSER_MOVE, empty.wparam, empty.lparam);
  // Searched by process and name instead of by the earlier id, since the window behind that id may
  // have been replaced.
  ASSERT_TRUE(rig.WaitFor([&] { return !rig.x().FindWindow(pid, "qxbrowser"); }));
  rig.Post(platform::WM_BROWSER_MOVE, words.wparam, words.lparam);
  std::optional<uint64_t> shown;
  ASSERT_TRUE(
      rig.WaitFor([&] { return (shown = rig.x().FindWindow(pid, "qxbrowser")).has_value(); }));
  EXPECT_EQ(rig.x().State(*shown).transient_for, rig.owner_x11_window());
}

TEST(QxBrowser, AcceptsOnlyCertificatesOfTheConfiguredAuthority) {
  testing_support::TempDir ours_dir;
  testing_support::TempDir theirs_dir;  // apart: each names its server files after the host
  const testing_support::TestCa ours(ours_dir.path(), "ours");
  const testing_support::TestCa theirs(theirs_dir.path(), "theirs");
  const auto ours_cert = ours.IssueServerCert("127.0.0.1");
  const auto theirs_cert = theirs.IssueServerCert("127.0.0.1");
  HttpTestServer trusted({.tls = true, .cert_chain = ours_cert.cert, .key = ours_cert.key});
  HttpTestServer foreign({.tls = true, .cert_chain = theirs_cert.cert, .key = theirs_cert.key});
  for (HttpTestServer* server : {&trusted, &foreign}) {
    server->Serve("/secure", Html("<!DOCTYPE html><html><head><title>secure</title></head>"
                                  "<body>s</body></html>"));
  }
  QxBrowserRig rig;
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.Start({{platform::kBrowserCaFileVariable, ours.ca_cert().string()}}));
  rig.Post(platform::WM_BROWSER_MOVE, 0x00640064, 0x01F401F4);

  ASSERT_TRUE(rig.Load(trusted.Url("/secure")));
  EXPECT_TRUE(rig.reports(platform::BROWSER_REQUEST_URL).empty());  // https: not monitored
  EXPECT_TRUE(rig.reports(platform::BROWSER_NAVIGATE_ERROR).empty());

  rig.Forget();
  // Sent as a bare command, since Load() would wait for a completion that must not come.
  rig.Command(platform::BROWSER_NAVIGATE, foreign.Url("/secure"));
  const auto refused =
      rig.WaitForReport(platform::BROWSER_NAVIGATE_ERROR, [](auto&) { return true; });
  ASSERT_TRUE(refused);
  const auto error = platform::ParseNavigateErrorText(refused->text);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->url, foreign.Url("/secure"));
  EXPECT_LT(error->status, 0);
  EXPECT_EQ(foreign.request_count("/secure"), 0);  // no page was asked for
  // A completion of some other document is allowed, but the last one must not be for the refused
  // address. The empty test comes first because back() needs an element.
  EXPECT_TRUE(rig.reports(platform::BROWSER_DOCUMENT_COMPLETE).empty() ||
              rig.reports(platform::BROWSER_DOCUMENT_COMPLETE).back().text !=
                  foreign.Url("/secure"));
}

}  // namespace

namespace {

// Loads one small page for each case in a single host and compares the icon and game address
// reported for it.
TEST(QxBrowser, FindsIconsAndGameUrlsAtTheirDepths) {
  struct Case {
    const char* name;
    const char* markup;  // inside <html>
    const char* icon;    // path on the server
    const char* game;
  };
  const Case kCases[] = {
      {"no icon link, no input", "<head></head><body></body>", "/favicon.ico", ""},
      {"two shortcut icons, the LINK tag in capitals",
       "<head><LINK rel=\"shortcut icon\" href=\"/a.ico\"><link rel=\"shortcut icon\" "
       "href=\"/b.ico\"></head><body></body>",
       "/b.ico", ""},
      {"a rel in other letter case does not match",
       "<head><link rel=\"Shortcut Icon\" href=\"/x.ico\"></head><body></body>", "/favicon.ico",
       ""},
      {"an icon deeper than three levels",
       "<body><div><div><link rel=\"icon\" href=\"/deep.ico\"></div></div></body>", "/deep.ico",
       ""},
      {"a shortcut icon too deep falls back to icon links",
       "<body><div><div><link rel=\"shortcut icon\" href=\"/s.ico\"></div></div></body>",
       "/favicon.ico", ""},
      {"two game inputs: the first",
       "<body><input id=\"gameurl\" value=\"http://g/1\"><input id=\"gameurl\" "
       "value=\"http://g/2\"></body>",
       "/favicon.ico", "http://g/1"},
      {"a game input without a value", "<body><input id=\"gameurl\"></body>", "/favicon.ico", ""},
      {"a game input deep in the page",
       "<body><div><div><form><input id=\"gameurl\" value=\"http://g/deep\"></form></div></div>"
       "</body>",
       "/favicon.ico", "http://g/deep"},
  };
  HttpTestServer server;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    server.Serve("/p" + std::to_string(i),
                 Html(std::string("<!DOCTYPE html><html>") + kCases[i].markup + "</html>"));
  }
  QxBrowserRig rig;
  ASSERT_TRUE(rig.ready());
  ASSERT_TRUE(rig.Start());
  rig.Post(platform::WM_BROWSER_MOVE, 0x00640064, 0x01F401F4);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.name);
    // Load() empties the list first, so the exact comparisons below see this case's reports and
    // not those of the page before.
    ASSERT_TRUE(rig.Load(server.Url("/p" + std::to_string(i))));
    ASSERT_TRUE(rig.WaitForReport(platform::BROWSER_FAVICON, [](auto&) { return true; }));
    EXPECT_EQ(Texts(rig.reports(platform::BROWSER_FAVICON)),
              std::vector<std::string>{server.Url(c.icon)});
    EXPECT_EQ(Texts(rig.reports(platform::BROWSER_GAME_URL)), std::vector<std::string>{c.game});
  }
  rig.Post(platform::WM_BROWSER_GETGAMEURL);  // answered only when there is one
  ASSERT_TRUE(rig.WaitForReport(platform::BROWSER_GAME_URL,
                                [](const std::string& t) { return t == "http://g/deep"; }));
}

}  // namespace

namespace {

// The lines the desktop's opener ("xdg-open", a recorder first on the host's PATH) was given.
std::vector<std::string> OpenedLines(const std::filesystem::path& record) {
  // A file that does not exist yet gives an empty list, so this can be polled before the opener
  // has run.
  std::ifstream in(record);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Only a person's click hands a link to the desktop, so the links are clicked on the X server.
TEST(QxBrowser, LoadsWebLinksHandsClickedMailLinksToTheDesktopAndRefusesOtherSchemes) {
  HttpTestServer server;
  // Each page is one link that fills the view, in a colour of its own: a click waits until the
  // page is on the screen, as the engine drops input that comes before its first picture.
  struct LinkPage {
    const char* path;
    const char* href;
    uint32_t colour;
  };
  const LinkPage kProbe{"/probe", "zarnprobe:clicked", 0x2040A0};  // a scheme a program may claim
  const LinkPage kFile{"/file", "file:///etc/hostname", 0x40A020};
  const LinkPage kWeb{"/web", "/mail", 0xA02040};
  const LinkPage kMail{"/mail", "mailto:ann@example.org", 0x20A0A0};
  for (const LinkPage& page : {kProbe, kFile, kWeb, kMail}) {
    // Room for the hash sign, six hex digits and the closing null, as in #2040A0. The format pads
    // with zeros to keep six digits.
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06X", page.colour);
    server.Serve(page.path,
                 Html(std::string("<!DOCTYPE html><html><head><title>link</title></head>"
                                  "<body style=\"margin:0\"><a href=\"") +
                      page.href + "\" style=\"display:block;width:400px;height:400px;background:" +
                      colour + "\">x</a></body></html>"));
  }
  QxBrowserRig rig;
  ASSERT_TRUE(rig.ready());
  const std::filesystem::path bin = rig.dir() / "bin";
  const std::filesystem::path record = rig.dir() / "opened.txt";
  std::filesystem::create_directories(bin);
  {
    // The block closes the stream, so the script is completely written and no longer open for
    // writing when the host runs it.
    std::ofstream opener(bin / "xdg-open");
    // Each call appends its arguments as one line, so a link handed over by mistake would stay in
    // the record beside the expected one.
    opener << "#!/bin/sh\necho \"$@\" >> '" << record.string() << "'\n";
  }
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  // The rig applies these values last, over the inherited environment. The recorder's folder comes
  // first in PATH and the rest is kept, so the script still finds its shell tools.
  ASSERT_TRUE(rig.Start({{"PATH", bin.string() + ":" + (path != nullptr ? path : "")},
                         {"BROWSER", ""},
                         {"DEFAULT_BROWSER", ""}}));
  rig.Post(platform::WM_BROWSER_MOVE, 0x00640064, 0x01F401F4);  // (100, 100) to (500, 500)
  // Clicks the middle of the popup: (300, 300) lies halfway between (100, 100) and (500, 500). A
  // failed ASSERT in here leaves just the lambda; the test is marked as failed but goes on.
  const auto click = [&](const LinkPage& page) {
    ASSERT_TRUE(rig.WaitFor([&] { return rig.x().PixelAt(300, 300) == page.colour; }))
        << page.path << " is not on the screen";
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points xdotool at the rig's X server; with the inherited display it would click on the
    // tester's own desktop.
    environment.insert("DISPLAY", QString::fromStdString(rig.xvfb().display()));
    xdotool.setProcessEnvironment(environment);
    xdotool.start("xdotool", {"mousemove", "300", "300", "click", "1"});
    ASSERT_TRUE(xdotool.waitForFinished(10000));
  };

  for (const LinkPage& refused : {kProbe, kFile}) {
    SCOPED_TRACE(refused.path);
    ASSERT_TRUE(rig.Load(server.Url(refused.path)));
    click(refused);
  }
  ASSERT_TRUE(rig.Load(server.Url(kWeb.path)));
  click(kWeb);  // a web link loads
  // The completed address is the link's target and not the loaded page, so it can come from the
  // click alone.
  ASSERT_TRUE(rig.WaitForReport(platform::BROWSER_DOCUMENT_COMPLETE,
                                [&](const std::string& t) { return t == server.Url("/mail"); }));
  click(kMail);
  // The mail program's turn comes after the refused clicks had theirs.
  ASSERT_TRUE(rig.WaitFor([&] { return !OpenedLines(record).empty(); }));
  EXPECT_EQ(OpenedLines(record), std::vector<std::string>{"mailto:ann@example.org"});
  // The list was last emptied by the load of /web. Two entries therefore mean that the web link
  // navigated and the click on the mail link did not.
  EXPECT_EQ(Texts(rig.reports(platform::BROWSER_NAVIGATE_COMPLETE)),
            (std::vector<std::string>{server.Url("/web"), server.Url("/mail")}));
}

}  // namespace
