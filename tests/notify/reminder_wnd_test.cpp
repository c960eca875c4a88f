// The greeting window of a pushed reminder: its title, its place, its fade-out on the UI clock,
// the mouse resting on it, and the links its page opens.

#include "notify/reminder_wnd.h"
#include "support/qt_widget_app.h"
#include "talk/pump_payloads.h"
#include "ui/ui_clock.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTime>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using jwtalk::GreetingForHour;
using jwtalk::ReminderWnd;

// The redirect only puts a fixed prefix before the address, and both lists keep the order of the
// calls, so a test can tell the address the window asked for from one it opened.
class RecordingReminderClient final : public jwtalk::ReminderClient {
 public:
  std::string MakeTicketRedirectUrl(const std::string& url) override {
    redirected.push_back(url);
    return "https://gadget.test/redirects?u=" + url;
  }
  void OpenWebPage(const std::string& url) override { opened.push_back(url); }
  std::string GetSelfDisplayName() override { return "王小明"; }
  std::vector<std::string> redirected;
  std::vector<std::string> opened;
};

// The hours sit on both sides of each change of greeting, for example 10 and 11 or 16 and 17.
// Hours 23 and 0 share one text, so that greeting runs across midnight.
TEST(GreetingForHour, EachHourHasItsGreeting) {
  const struct {
    int hour;
    const char* text;
  } cases[] = {
      {0, "深夜好，Ann！"},  {1, "凌晨好，Ann！"},  {5, "凌晨好，Ann！"},  {6, "早上好，Ann！"},
      {7, "早上好，Ann！"},  {8, "上午好，Ann！"},  {10, "上午好，Ann！"}, {11, "中午好，Ann！"},
      {12, "中午好，Ann！"}, {13, "下午好，Ann！"}, {16, "下午好，Ann！"}, {17, "傍晚好，Ann！"},
      {18, "傍晚好，Ann！"}, {19, "晚上好，Ann！"}, {22, "晚上好，Ann！"}, {23, "深夜好，Ann！"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GreetingForHour(c.hour, "Ann"), c.text) << "hour " << c.hour;
  }
  EXPECT_EQ(GreetingForHour(9, "%s 100%"), "上午好，%s 100%！") << "the name is taken as it is";
}

class ReminderWndTest : public testing::Test {
 protected:
  // `delay` is in milliseconds of the UI clock, and -1 means the window never fades by itself.
  // Kind 2 takes its title from `text`; kind 1 is greeted by the hour even though `text` is set
  // here too.
  static std::unique_ptr<jwtalk::Reminder> MakeReminder(int delay, int kind = 2) {
    auto reminder = std::make_unique<jwtalk::Reminder>();
    reminder->kind = kind;
    reminder->width = 300;
    reminder->height = 200;
    reminder->url = "http://www.social.example/greeting";
    reminder->delay = delay;
    reminder->topmost = 1;
    reminder->text = "Welcome back";
    return reminder;
  }
  // A window set up as the feed session sets it up, its page host left out.
  std::unique_ptr<ReminderWnd> Open(int delay, int kind = 2) {
    auto window = std::make_unique<ReminderWnd>(client, MakeReminder(delay, kind));
    // With no host program at this path no page ever reports itself loaded, so each test calls
    // OnPageLoaded at the moment it chooses.
    window->SetBrowserHostForTesting("/nonexistent/browser-host");
    window->Setup();
    // The counter belongs to the fixture, not to the window: a test that opens two windows sees
    // their closes added up.
    window->ReminderWindow::WhenClose = [this] { ++closes; };
    return window;
  }
  static void SetUpTestSuite() { testing_support::EnsureWidgetApp(); }
  // The window sits near the lower right corner of the screen, so this corner keeps the mouse off
  // it. A mouse left over the window by an earlier test would hold up the fade.
  void SetUp() override { QCursor::setPos(0, 0); }

  ui::ManualClock clock{0};
  RecordingReminderClient client;
  int closes = 0;
};

TEST_F(ReminderWndTest, WaitsOutOfSightUntilThePageHasLoaded) {
  auto window = Open(3000);
  const QRect wa = QGuiApplication::primaryScreen()->availableGeometry();
  // The window keeps 60 pixels from the right edge of the work area and 30 from the bottom. On a
  // work area of 1024 x 768 at the origin, its corner would be at 664, 538.
  EXPECT_EQ(window->placement(),
            QRect(wa.x() + wa.width() - 60 - 300, wa.y() + wa.height() - 30 - 200, 300, 200));
  EXPECT_EQ(window->GetTitleText(), "Welcome back");
  EXPECT_EQ(window->title(), "Welcome back");
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::Tool));
  EXPECT_TRUE(window->min_box.isHidden());
  EXPECT_TRUE(window->max_box.isHidden());
  EXPECT_TRUE(window->restore_box.isHidden());
  EXPECT_EQ(client.redirected, std::vector<std::string>{"http://www.social.example/greeting"})
      << "the page is asked for through the sign-in redirect";
  ASSERT_NE(window->browser(), nullptr);
  // The page is 288 x 169, which leaves 6 pixels free at the left, right and bottom and 25 at the
  // top for the caption.
  EXPECT_EQ(window->browser()->geometry(), QRect(6, 25, 300 - 12, 200 - 31));

  EXPECT_FALSE(window->IsPageShown());
  EXPECT_FALSE(window->geometry().intersects(wa)) << "an empty frame is never in sight";
  // Twenty times the delay passes here, which shows that the delay counts from the page's arrival
  // and not from Setup.
  clock.Advance(60000);
  EXPECT_EQ(closes, 0) << "without its page the window neither shows nor fades";

  window->OnPageLoaded();
  EXPECT_TRUE(window->IsPageShown());
  EXPECT_EQ(window->geometry(), window->placement());
  EXPECT_EQ(window->opacity(), 255);
}

TEST_F(ReminderWndTest, FadesOutAfterTheDelayInNineStepsAndCloses) {
  auto window = Open(3000);
  window->OnPageLoaded();
  clock.Advance(2999);
  EXPECT_EQ(window->opacity(), 255);
  EXPECT_FALSE(window->IsFading());
  clock.Advance(1);  // the delay is over: the fade starts, its first step 200 ms on
  std::vector<int> steps;
  for (int i = 0; i < 9; ++i) {
    clock.Advance(200);
    steps.push_back(window->opacity());
  }
  // Each step takes 31 off: 255 - 31 = 224, and so on down to 7 after eight steps. The ninth would
  // go below zero, so it ends at 0 and closes the window.
  EXPECT_EQ(steps, (std::vector<int>{224, 193, 162, 131, 100, 69, 38, 7, 0}));
  EXPECT_EQ(closes, 1) << "1,800 ms after the fade began";
  EXPECT_FALSE(window->isVisible());
  clock.Advance(10000);
  window->Close();
  EXPECT_EQ(closes, 1) << "closed once";
}

TEST_F(ReminderWndTest, AMouseRestingOnTheWindowKeepsItAndLeavingStartsTheDelayAgain) {
  auto window = Open(3000);
  window->OnPageLoaded();
  clock.Advance(3000 + 400);  // two fade steps done
  ASSERT_EQ(window->opacity(), 193);

  QCursor::setPos(window->placement().center());
  clock.Advance(100);  // the first tick over it only notes the mouse
  EXPECT_TRUE(window->IsFading());
  // The second tick finds the mouse still there, which ends the fade and makes the window opaque
  // again.
  clock.Advance(100);
  EXPECT_EQ(window->opacity(), 255);
  EXPECT_FALSE(window->IsFading());
  clock.Advance(20000);
  EXPECT_EQ(window->opacity(), 255) << "resting: no fade";
  EXPECT_EQ(closes, 0);

  QCursor::setPos(0, 0);
  clock.Advance(100);  // left: the whole delay starts again
  clock.Advance(2999);
  EXPECT_FALSE(window->IsFading());
  // One more millisecond completes the 3000 counted from the tick that saw the mouse leave; nine
  // steps of 200 ms then lead to the close.
  clock.Advance(1 + 9 * 200);
  EXPECT_EQ(closes, 1);
}

TEST_F(ReminderWndTest, WithoutADelayTheWindowStaysUntilClosed) {
  auto window = Open(-1);
  window->OnPageLoaded();
  QCursor::setPos(window->placement().center());
  clock.Advance(600000);
  EXPECT_EQ(window->opacity(), 255);
  EXPECT_EQ(closes, 0);
  window->close_box.WhenAction();  // the caption's close box
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(ReminderWndTest, ALinkOfThePageOpensInTheBrowserUnlessThePageKeepsIt) {
  auto kept = Open(3000);
  kept->OnPageLoaded();
  // With these flags the address is not passed to the client, yet the window closes just as it
  // does for a link that opens in the browser.
  kept->OnNewWindow("http://www.social.example/inner", ReminderWnd::kInPageNewWindowFlags);
  EXPECT_TRUE(client.opened.empty());
  EXPECT_EQ(closes, 1);

  auto opened = Open(3000);
  opened->OnPageLoaded();
  opened->OnNewWindow("http://www.social.example/gift", 0);
  EXPECT_EQ(client.opened, std::vector<std::string>{"http://www.social.example/gift"});
  EXPECT_EQ(closes, 2);
  opened->OnPageLoaded();  // a late report after the close shows nothing
  EXPECT_FALSE(opened->isVisible());
}

TEST_F(ReminderWndTest, AGreetingGreetsTheUserByTheHour) {
  // The greeting follows the time of day, which the manual clock does not steer, so the expected
  // text is taken both before and after the window is made.
  const std::string before = GreetingForHour(QTime::currentTime().hour(), "王小明");
  auto window = Open(3000, /*kind=*/1);
  const std::string after = GreetingForHour(QTime::currentTime().hour(), "王小明");
  const std::string title = window->title().toStdString();
  EXPECT_TRUE(title == before || title == after) << title;  // the hour may turn meanwhile
}

}  // namespace
