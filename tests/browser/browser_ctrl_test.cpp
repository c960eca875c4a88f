/*
 * Drives a BrowserCtrl against real child processes that play its browser host. The control starts
 * a host when its window is shown. The host relays what it receives to HostRig, which files it per
 * process, and HostRig::Say makes the host send messages back. Relayed lines and the control's
 * callbacks are handled on the test thread while WaitFor pumps, so tests compare plain vectors
 * without locks. A HostRig must exist before the window is shown, because hosts find the relay
 * through the environment. WM_BROWSER_MUTE ends the attach sequence, and tests wait for it before
 * going on.
 */
#include "ctrls/browser_ctrl.h"

#include "browser/scripted_host/scripted_host_words.h"
#include "platform/browser_protocol.h"
#include "platform/channel_sender.h"
#include "platform/message_channel.h"
#include "support/wait_until.h"
#include "ui/time_callback.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ctrls::BrowserCtrl;

// One message as the scripted host received it.
struct Received {
  uint32_t message = 0;
  uint32_t wparam = 0;
  uint32_t lparam = 0;
  std::string text;  // COPYDATA: the record's text

  // Compares all four fields, so whole message lists can be checked for content and order at once.
  friend bool operator==(const Received&, const Received&) = default;
  // Used by the test framework when a comparison fails. Numbers print in hexadecimal: 1287 in a
  // script word appears here as 507.
  friend std::ostream& operator<<(std::ostream& out, const Received& r) {
    return out << std::hex << r.message << " " << r.wparam << " " << r.lparam << " '" << r.text
               << "'";
  }
};

// A copy-data message carries its code in wparam. lparam is expected to be 0.
Received Copy(uint32_t code, std::string text) {
  return {platform::kCopyDataMessage, code, 0, std::move(text)};
}
Received Post(uint32_t message, uint32_t wparam = 0, uint32_t lparam = 0) {
  return {message, wparam, lparam, {}};
}

// The test's end of the scripted hosts that the control starts: what they relay is collected
// here, and the test's words go to them from a thread of their own.
class HostRig {
 public:
  // The relay's handle goes into the environment, which child processes inherit. A host started
  // before this point would not know where to report.
  HostRig() : relay_(platform::MessageChannel::Create()) {
    qputenv(testing_support::kScriptedHostRelayVariable,
            QByteArray::number(relay_ ? relay_->handle() : 0));
  }
  ~HostRig() {
    for (const auto& [handle, pid] : hosts_) {
      ::kill(pid, SIGKILL);  // the hosts this test's controls started
    }
  }

  // Takes one turn of both sources: Qt's events, which run the control, and the relay, which Qt's
  // loop does not serve here.
  void Pump() {
    QCoreApplication::processEvents();
    relay_->Dispatch([this](const platform::ChannelMessage& message) {
      Relayed(message.data);
      return 0u;
    });
  }
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline = 10s) {
    // Pump runs as part of the waiting, so a condition may depend on callbacks and relayed
    // messages. A plain sleep would let neither in.
    return testing_support::WaitUntil(done, deadline, [this] { Pump(); });
  }

  // The n-th host (0 first) as it started: its channel and process.
  bool WaitForHost(size_t n) {
    // Hosts are counted from 0, so host n is there once more than n have started.
    return WaitFor([&] { return order_.size() > n; });
  }
  // host and pid throw for a host that has not started, so WaitForHost(n) comes first.
  platform::WindowHandle host(size_t n) const { return order_.at(n); }
  pid_t pid(size_t n) const { return hosts_.at(order_.at(n)); }
  // Returns a copy, which is empty if the host has relayed nothing. Calls to front() or back() on
  // it need an earlier wait for a message.
  std::vector<Received> received(size_t n) { return received_[pid(n)]; }
  // Waits until host n has received `message` (with the code `wparam` for COPYDATA).
  bool WaitForMessage(size_t n, uint32_t message, std::optional<uint32_t> wparam = {}) {
    // Searches the whole history, so a message that came before the call satisfies it at once. To
    // wait for a second one of the same kind, compare the list or its last entry instead.
    return WaitFor([&] {
      for (const Received& r : received_[pid(n)]) {
        if (r.message == message && (!wparam || r.wparam == *wparam)) {
          return true;
        }
      }
      return false;
    });
  }

  void Say(size_t n, const std::string& word) {
    words_.SendCopyData(host(n), testing_support::kScriptedHostCommand, word, 0);
  }

 private:
  // Takes two kinds of line: "started", a handle and a process id, or three message numbers and a
  // process id, followed by a bar and the copy-data record. The "started" line has to come first,
  // as later lines are filed under the newest host.
  void Relayed(const std::string& line) {
    std::istringstream in(line);
    std::string first;
    in >> first;
    if (first == "started") {
      platform::WindowHandle handle = 0;
      pid_t pid = 0;
      in >> handle >> pid;
      hosts_[handle] = pid;
      order_.push_back(handle);
      return;
    }
    // Only the first bar separates. Bars inside the record belong to its text.
    const size_t bar = line.find('|');
    Received r;
    pid_t pid = 0;
    std::istringstream head(line.substr(0, bar));
    head >> r.message >> r.wparam >> r.lparam >> pid;
    (void)pid;  // the control's process: this one
    if (r.message == platform::kCopyDataMessage) {
      const auto record = platform::DecodeCopyData(line.substr(bar + 1));
      // A record that cannot be decoded gets a visible mark, so it is not mistaken for an empty
      // text.
      r.text = record ? record->text : "<malformed>";
    }
    // The relay carries no host identity: the last host started is the one that speaks.
    received_[hosts_.at(order_.back())].push_back(r);
  }

  std::unique_ptr<platform::MessageChannel> relay_;
  platform::ChannelSender words_;
  // Process id of each started host by its window handle; the destructor goes through it to end
  // them.
  std::map<platform::WindowHandle, pid_t> hosts_;
  // Handles in the order of starting, which gives the tests their host numbers.
  std::vector<platform::WindowHandle> order_;
  // Messages in order of arrival, by process id.
  std::map<pid_t, std::vector<Received>> received_;
};

// A top-level window with the control at (10, 20), 300 x 200 inside it.
struct TestWindow {
  TestWindow() {
    top.setGeometry(100, 100, 400, 300);
    ctrl = new BrowserCtrl(&top);
    ctrl->setGeometry(10, 20, 300, 200);
    // The host program is set before the window is shown, because showing it starts the host.
    ctrl->SetHostProgramForTesting(ZARN_SCRIPTED_HOST);
  }
  // Asks Qt for the screen position, since a window manager may place the window elsewhere or add
  // a frame. At exactly (100, 100) the result is 110, 120, 410, 320. The size is fixed at 300 x
  // 200, so this does not hold after a test has resized the control.
  [[nodiscard]] platform::ScreenRect Rect() const {
    const QPoint origin = ctrl->mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y(), origin.x() + 300, origin.y() + 200};
  }
  QWidget top;
  BrowserCtrl* ctrl;  // owned by top
};

// Packs the rectangle with the platform's own PackMove, so the expected words match the sent ones
// bit for bit.
Received Move(const platform::ScreenRect& rect) {
  const platform::MoveWords words = platform::PackMove(rect);
  return Post(platform::WM_BROWSER_MOVE, words.wparam, words.lparam);
}

// What a control with nothing set sends when its host attaches.
std::vector<Received> DefaultAttach(const platform::ScreenRect& rect, uint32_t sound) {
  // WM_BROWSER_FLASHTOPMOST is absent because it is sent only after EnableDelayedTimer. The last
  // word is 1 for sound on and 0 for muted.
  return {Move(rect),
          Copy(platform::BROWSER_SET_COOKIE, ""),
          Post(platform::WM_BROWSER_SETMODE, 0),
          Post(platform::WM_BROWSER_SETHOSTFLAGS, 0),
          Post(platform::WM_BROWSER_SETSCROLL, 0),
          Copy(platform::BROWSER_NAVIGATE, ""),
          Post(platform::WM_BROWSER_MUTE, sound)};
}

TEST(BrowserCtrl, AttachesInTheOrderTheHostExpects) {
  struct Case {
    const char* name;
    std::function<void(BrowserCtrl&)> setup;
    std::function<std::vector<Received>(const platform::ScreenRect&)> expected;
  };
  const Case kCases[] = {
      {"everything set, two URLs before the host came",
       [](BrowserCtrl& c) {
         // Before a host is attached only the newest URL is kept, so the first one never appears
         // in the expected list.
         c.Navigate("http://first/");
         c.Navigate("http://second/");
         c.SetCookieText("a=1; Xeferer=x");
         c.SetModeWord(3);
         c.SetBrowserFlags(5);
         c.SetPageFlags(2);
         c.EnableDelayedTimer();
       },
       [](const platform::ScreenRect& rect) {
         return std::vector<Received>{Move(rect),
                                      Copy(platform::BROWSER_SET_COOKIE, "a=1; Xeferer=x"),
                                      Post(platform::WM_BROWSER_SETMODE, 3),
                                      Post(platform::WM_BROWSER_SETHOSTFLAGS, 5),
                                      Post(platform::WM_BROWSER_SETSCROLL, 2),
                                      Post(platform::WM_BROWSER_FLASHTOPMOST),
                                      Copy(platform::BROWSER_NAVIGATE, "http://second/"),
                                      Post(platform::WM_BROWSER_MUTE, 1)};
       }},
      {"nothing set: zeros and an empty URL still go", [](BrowserCtrl&) {},
       [](const platform::ScreenRect& rect) { return DefaultAttach(rect, /*sound=*/1); }},
      {"muted", [](BrowserCtrl& c) { c.SetMute(true); },
       [](const platform::ScreenRect& rect) { return DefaultAttach(rect, /*sound=*/0); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Created before the window and therefore destroyed after it: the control can close its host
    // before the rig kills what is left. The other tests rely on the same order.
    HostRig rig;
    TestWindow window;
    c.setup(*window.ctrl);
    window.top.show();
    ASSERT_TRUE(rig.WaitForHost(0));
    // The mute message is the last of the sequence, so the list is complete when it is there.
    ASSERT_TRUE(rig.WaitForMessage(0, platform::WM_BROWSER_MUTE));
    EXPECT_EQ(rig.received(0), c.expected(window.Rect()));
  }
}

TEST(BrowserCtrl, SendsTheOldPendingUrlToTheHostOfAReopenedControl) {
  HostRig rig;
  TestWindow window;
  window.ctrl->Navigate("http://pending/");
  window.top.show();
  ASSERT_TRUE(rig.WaitForHost(0));
  ASSERT_TRUE(rig.WaitForMessage(0, platform::WM_BROWSER_MUTE));
  window.ctrl->Navigate("http://while-attached/");  // goes at once, the pending URL stays
  // Makes sure that the first host has the direct URL before the window is hidden.
  ASSERT_TRUE(rig.WaitFor([&] {
    return rig.received(0).back() == Copy(platform::BROWSER_NAVIGATE, "http://while-attached/");
  }));

  window.top.hide();
  // Relayed messages are filed under the newest host. The old host's close has to arrive before
  // another host starts, or it would be counted as the new one's.
  ASSERT_TRUE(rig.WaitForMessage(0, platform::WM_BROWSER_CLOSE));
  window.top.show();
  ASSERT_TRUE(rig.WaitForHost(1));
  EXPECT_NE(rig.pid(1), rig.pid(0));
  ASSERT_TRUE(rig.WaitForMessage(1, platform::WM_BROWSER_MUTE));
  const auto second = rig.received(1);
  // The URL is the last but one message, just before the mute. It is the pending URL that comes
  // back, not the one sent directly to the first host.
  EXPECT_EQ(second[second.size() - 2], Copy(platform::BROWSER_NAVIGATE, "http://pending/"));
}

TEST(BrowserCtrl, ShrinksThePopupToItsCornerWhileHiddenAndPostsNoUnchangedMove) {
  HostRig rig;
  TestWindow window;
  window.top.show();
  ASSERT_TRUE(rig.WaitForHost(0));
  ASSERT_TRUE(rig.WaitForMessage(0, platform::WM_BROWSER_MUTE));
  const platform::ScreenRect shown = window.Rect();
  // The attach messages are skipped by count, so that only what follows is compared.
  const size_t attached = rig.received(0).size();

  window.ctrl->hide();
  window.ctrl->move(10, 20);  // where it is: nothing to tell
  window.ctrl->Refresh();     // a marker behind it
  window.ctrl->show();
  window.top.move(150, 130);  // the window moves: the control moves on the screen with it
  // Serves as the end mark: messages arrive in order, so once this one is there, the earlier ones
  // are too.
  window.ctrl->RequestBodyInfo();
  ASSERT_TRUE(rig.WaitForMessage(0, platform::WM_BROWSER_GETBODYSIZE));

  const auto all = rig.received(0);
  const std::vector<Received> after(all.begin() + static_cast<long>(attached), all.end());
  // Hidden means a rectangle without area at the control's top left corner.
  const platform::ScreenRect corner{shown.left, shown.top, shown.left, shown.top};
  EXPECT_EQ(after,
            (std::vector<Received>{Move(corner), Post(platform::WM_BROWSER_REFRESH), Move(shown),
                                   Move(window.Rect()), Post(platform::WM_BROWSER_GETBODYSIZE)}));
  // Makes sure the window really moved. Otherwise the last move in the list would prove nothing.
  EXPECT_NE(window.Rect(), shown);
}

TEST(BrowserCtrl, HandsEachReportToItsCallbackOnceAndDropsTheRest) {
  HostRig rig;
  TestWindow window;
  std::vector<std::string> calls;
  BrowserCtrl& c = *window.ctrl;
  // Makes a callback that logs its text under a name. The name is captured by value because it is
  // gone once record returns.
  const auto record = [&calls](std::string name) {
    return [&calls, name](const std::string& text) { calls.push_back(name + ":" + text); };
  };
  c.WhenTitle = record("title");
  c.WhenFavIcon = record("icon");
  c.WhenDocumentComplete = record("complete");
  c.WhenNavigateComplete = record("navigated");
  c.WhenDocumentCookie = record("doccookie");
  c.WhenResponseCookies = record("responsecookies");
  c.WhenCookieReply = record("cookiereply");
  c.WhenRequestUrl = record("request");
  c.WhenGameUrl = record("game");
  c.WhenNewWindow = [&](const std::string& url, uint32_t flags) {
    calls.push_back("newwindow:" + url + "/" + std::to_string(flags));
  };
  c.WhenNavigateError = [&](const std::string& url, const std::string& frame, int status) {
    calls.push_back("error:" + url + "/" + frame + "/" + std::to_string(status));
  };
  c.WhenNavigating = [&] { calls.push_back("navigating"); };
  c.WhenFlashRect = [&](int w, int h) {
    calls.push_back("flash:" + std::to_string(w) + "x" + std::to_string(h));
  };
  c.WhenBodySize = [&](int w, int h) {
    calls.push_back("body:" + std::to_string(w) + "x" + std::to_string(h));
  };
  c.WhenCanGoBack = [&](bool on) { calls.push_back(std::string("back:") + (on ? "1" : "0")); };
  c.WhenCanGoForward = [&](bool on) { calls.push_back(std::string("fwd:") + (on ? "1" : "0")); };
  c.WhenCommandStateChange = [&](int type, bool on) {
    calls.push_back("state:" + std::to_string(type) + (on ? "1" : "0"));
  };
  window.top.show();
  ASSERT_TRUE(rig.WaitForHost(0));
  ASSERT_TRUE(rig.WaitForMessage(0, platform::WM_BROWSER_MUTE));

  // Words for the host: "copy" sends a copy-data record with a code, a number and a text, and
  // "post" sends a message with its two words. The valid ones are mixed with ones that must cause
  // no callback.
  const char* const kWords[] = {
      "copy 3 0 The title", "copy 4 0 url=http://h/page1framename=_topstatuscode=404",
      "copy 4 0 url=http://h/framename=statuscode=-2", "copy 4 0 url=bad-no-status framename=x",
      "copy 5 0 http://h/favicon.ico", "copy 6 0 http://h/doc", "copy 7 2138 http://h/new",
      "copy 8 0 http://h/nav", "copy 9 0 a=1", "copy 10 0 b=2; path=/", "copy 11 0 c=3",
      "copy 12 0 http://h/req", "copy 13 0 http://h/game",
      // for nobody: commands, codes out of range, empty texts, a record without its number
      "copy 0 0 zero", "copy 1 0 http://h/cmd", "copy 2 0 k=v", "copy 14 0 fourteen",
      "copy 256 0 x", "copy 257 0 x", "copy 258 0 x", "copy 259 0 x", "copy 260 0 x",
      "copy 261 0 x", "copy 3 0", "copy 8 0", "raw 3", "post 1287 2 1", "post 1287 1 1",
      "post 1287 2 0", "post 1287 7 1", "post 1289 640 480", "post 1290 0 0", "post 1294 800 1200",
      "copy 3 0 last"};
  for (const char* word : kWords) {
    rig.Say(0, word);
  }
  // The last title is the end mark. As the host speaks in order, anything wrongly reported from
  // the words before it is already in the list.
  ASSERT_TRUE(rig.WaitFor([&] { return !calls.empty() && calls.back() == "title:last"; }));
  EXPECT_EQ(calls, (std::vector<std::string>{"title:The title",
                                             "error:http://h/page1/_top/404",
                                             "error:http://h///-2",
                                             "icon:http://h/favicon.ico",
                                             "complete:http://h/doc",
                                             "newwindow:http://h/new/2138",
                                             "navigated:http://h/nav",
                                             "doccookie:a=1",
                                             "responsecookies:b=2; path=/",
                                             "cookiereply:c=3",
                                             "request:http://h/req",
                                             "game:http://h/game",
                                             "back:1",
                                             "state:21",
                                             "fwd:1",
                                             "state:11",
                                             "back:0",
                                             "state:20",
                                             "state:71",
                                             "flash:640x480",
                                             "navigating",
                                             "body:800x1200",
                                             "title:last"}));
  // The getters keep the last state reported: back was switched on and off again, forward only on.
  EXPECT_FALSE(c.CanGoBack());
  EXPECT_TRUE(c.CanGoForward());
}

TEST(BrowserCtrl, ListensOnlyToTheFirstHelloOfTheProcessItStarted) {
  HostRig rig;
  TestWindow window;
  std::vector<std::string> titles;
  int closed = 0;
  window.ctrl->WhenTitle = [&](const std::string& t) { titles.push_back(t); };
  window.ctrl->WhenHostClosed = [&] { ++closed; };
  window.top.show();
  ASSERT_TRUE(rig.WaitForHost(0));
  ASSERT_TRUE(rig.WaitForMessage(0, platform::WM_BROWSER_MUTE));

  // The same host says hello again with another window: still the first window is used.
  rig.Say(0, "post 1280 12345 0");
  // A third process (this one) speaks to the control: a hello, a report, a close.
  platform::ChannelSender stranger;
  const platform::WindowHandle control = window.ctrl->WindowHandleForTesting();
  // Even with the right host window in it, this hello must not count, because it comes from the
  // test's own process and not from the one the control started.
  stranger.Post(control, platform::WM_BROWSER_HELLO, rig.host(0), 0, 0);
  stranger.SendCopyData(control, platform::BROWSER_TITLE,
                        platform::EncodeCopyData(0, "from a stranger"), 0);
  stranger.Post(control, platform::WM_BROWSER_CLOSE, 0, 0, 0);
  rig.Say(0, "copy 3 0 from the host");
  ASSERT_TRUE(rig.WaitFor([&] { return !titles.empty(); }));
  // Arrives at host 0 only if the control still sends to the first window and not to 12345.
  window.ctrl->Refresh();
  ASSERT_TRUE(rig.WaitForMessage(0, platform::WM_BROWSER_REFRESH));
  EXPECT_EQ(titles, std::vector<std::string>{"from the host"});
  EXPECT_EQ(closed, 0);
  const auto all = rig.received(0);
  // An accepted second hello would have run the attach sequence again and sent a second mute.
  EXPECT_EQ(std::count(all.begin(), all.end(), Post(platform::WM_BROWSER_MUTE, 1)), 1);
}

TEST(BrowserCtrl, ReportsAKilledHostOnceWithinAboutASecond) {
  HostRig rig;
  TestWindow window;
  int closed = 0;
  window.ctrl->WhenHostClosed = [&] { ++closed; };
  // Looks for the timer by which the control checks that its host is alive. It should run only
  // while there is a host.
  const auto polls = [&] { return ui::ExistsTimeCallback(window.ctrl, BrowserCtrl::kAlivePollId); };
  EXPECT_FALSE(polls()) << "no host yet: nothing to check";
  window.top.show();
  ASSERT_TRUE(rig.WaitForHost(0));
  ASSERT_TRUE(rig.WaitForMessage(0, platform::WM_BROWSER_MUTE));
  EXPECT_TRUE(polls());

  ::kill(rig.pid(0), SIGKILL);
  const auto killed = std::chrono::steady_clock::now();
  // The wait allows 3 seconds, so that a late report fails on the measured time below and not as a
  // missing one.
  ASSERT_TRUE(rig.WaitFor([&] { return closed == 1; }, 3s));
  EXPECT_LT(std::chrono::steady_clock::now() - killed, 1500ms);
  EXPECT_FALSE(polls());
  window.ctrl->resize(310, 210);  // no host any more: nothing to sync, nothing to report
  window.ctrl->update();
  // This wait is meant to run out: it gives a second report 300 ms to appear.
  EXPECT_FALSE(rig.WaitFor([&] { return closed > 1; }, 300ms));
}

TEST(BrowserCtrl, RunsNoPostedCallbackAfterItIsDestroyed) {
  // The rig and the flag are declared outside the inner block, because the callback refers to the
  // flag and the events are pumped after the control is gone.
  HostRig rig;
  bool ran = false;
  {
    TestWindow window;
    window.ctrl->WhenHostClosed = [&] { ran = true; };
    window.top.show();
    ASSERT_TRUE(rig.WaitForHost(0));
    ASSERT_TRUE(rig.WaitForMessage(0, platform::WM_BROWSER_MUTE));
    ::kill(rig.pid(0), SIGKILL);
    // Waits for the host's window to disappear, so that the resize below meets a host that is
    // certainly gone.
    ASSERT_TRUE(rig.WaitFor([&] { return !platform::IsWindow(rig.host(0)); }, 3s));
    window.ctrl->resize(320, 220);  // finds the host gone and posts its closed callback
  }
  // Pumps the event loop after the destruction. A callback still in the queue would run here and
  // set the flag.
  EXPECT_FALSE(rig.WaitFor([&] { return ran; }, 200ms));
}

// Whether `pid` has ended: gone, or a zombie that nobody has reaped yet.
bool ProcessEnded(pid_t pid) {
  // The line in /proc has the form "pid (name) state ...". If it cannot be read, the process is
  // gone.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) {
    return true;
  }
  // The name may itself contain brackets or spaces, so the last ")" is the one that ends it. The
  // state letter stands two places further: in "42 (a) b) Z 1" it is the Z.
  const size_t name_end = line.rfind(')');
  return name_end == std::string::npos || line.substr(name_end + 2, 1) == "Z";
}

TEST(BrowserCtrl, EndsAHostThatNeverAttachedWhenItCloses) {
  HostRig rig;
  // The host reads this from the environment it inherits, so it is set before the window is shown
  // and removed afterwards, or hosts of later tests would be silent too.
  qputenv(testing_support::kScriptedHostSilentVariable, "1");
  pid_t pid = 0;
  {
    TestWindow window;
    window.top.show();
    // The "started" line goes to the relay and not to the control, so even a silent host can be
    // waited for. Waiting for the mute would fail, as the control never attaches.
    ASSERT_TRUE(rig.WaitForHost(0));
    pid = rig.pid(0);
    EXPECT_FALSE(ProcessEnded(pid));
  }
  qunsetenv(testing_support::kScriptedHostSilentVariable);
  // The check runs while the rig still exists. Its destructor kills the remaining hosts and would
  // hide a control that left its own running.
  EXPECT_TRUE(rig.WaitFor([&] { return ProcessEnded(pid); }, 10s))
      << "a host that never said hello outlived its control";
}

TEST(BrowserCtrl, NeverBlocksTheUiThreadOnASilentHost) {
  HostRig rig;
  TestWindow window;
  // With the short timeout, blocking would be plain to see: 30 rounds of waiting 200 ms for a URL
  // would take 6 seconds, against the 500 ms allowed below.
  window.ctrl->SetCopyDataTimeoutForTesting(200ms);
  window.top.show();
  ASSERT_TRUE(rig.WaitForHost(0));
  ASSERT_TRUE(rig.WaitForMessage(0, platform::WM_BROWSER_MUTE));
  rig.Say(0, "stall");
  ASSERT_TRUE(rig.WaitFor([] { return true; }, 100ms));

  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 30; ++i) {
    // Each round mixes a copy-data message, which has a timeout, with posted ones and a changed
    // size, so both ways of sending meet the stalled host.
    window.ctrl->Navigate("http://h/" + std::to_string(i));
    window.ctrl->Refresh();
    window.ctrl->resize(300 + i, 200);
    QCoreApplication::processEvents();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

}  // namespace

namespace {

TEST(BrowserCtrl, ClosesItsWindowWhenThePopupIsAskedToClose) {
  HostRig rig;
  TestWindow window;
  bool marked = false;
  window.ctrl->WhenTitle = [&](const std::string&) { marked = true; };
  window.top.show();
  ASSERT_TRUE(rig.WaitForHost(0));
  ASSERT_TRUE(rig.WaitForMessage(0, platform::WM_BROWSER_MUTE));
  rig.Say(0, "post 274 61537 0");  // another system command: nothing happens
  // A title sent after the other command shows when that command has been handled. Only then does
  // the visible window prove that it was ignored.
  rig.Say(0, "copy 3 0 marker");
  ASSERT_TRUE(rig.WaitFor([&] { return marked; }));
  EXPECT_TRUE(window.top.isVisible());
  rig.Say(0, "post 274 61536 0");  // WM_SYSCOMMAND, SC_CLOSE
  ASSERT_TRUE(rig.WaitFor([&] { return !window.top.isVisible(); }));
  // The request comes from the host, yet the host still gets the usual close message once the
  // window has gone.
  EXPECT_TRUE(rig.WaitForMessage(0, platform::WM_BROWSER_CLOSE));
}

}  // namespace

namespace {

TEST(BrowserCtrl, OpensWithItsWindowAlsoWhileHidden) {
  HostRig rig;
  TestWindow window;
  // Hides only the control. The window is shown afterwards, and that alone must start the host.
  window.ctrl->hide();
  window.top.show();
  ASSERT_TRUE(rig.WaitForHost(0));
  ASSERT_TRUE(rig.WaitForMessage(0, platform::WM_BROWSER_MUTE));
  const platform::ScreenRect shown = window.Rect();
  // The first message already gives the empty rectangle at the corner, so the popup does not
  // appear at full size before it is hidden.
  EXPECT_EQ(rig.received(0).front(), Move({shown.left, shown.top, shown.left, shown.top}));
  window.ctrl->show();
  // Compares the last message and not just its kind, because a move message is already in the list
  // from the attach.
  ASSERT_TRUE(rig.WaitFor([&] { return rig.received(0).back() == Move(shown); }));
}

}  // namespace
