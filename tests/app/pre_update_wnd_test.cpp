/*
 * Tests the small window that reports a local database upgrade, first by calling the updater's
 * WhenTotal and WhenStep by hand, then by running UpgradeDatabasesThen on real feed databases in a
 * temporary folder. That function hands back just the updater, so the tests find the window among
 * Qt's top-level widgets. The window deletes itself after closing, which is why tests watch it
 * through a QPointer or process events until it is gone.
 */
#include "app/pre_update_wnd.h"

#include "app/database_upgrade.h"
#include "appdata/default_skin.h"
#include "config/config_impl.h"
#include "db/database.h"
#include "skin/bind/skin_items.h"
#include "storage/account_db.h"
#include "storage/database_keys.h"
#include "storage/db_updater.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class PreUpdateWndTest : public ::testing::Test {
 protected:
  PreUpdateWndTest() {
    // Qt needs its application object before the first widget is created, so this comes first.
    testing_support::EnsureWidgetApp();
    skin::InstallSkinBindings();
    appdata::RegisterDefaultSkinImages();
    jwbase::AppConfig().SetValue("run.config-dir", dir_.path().string());
    jwbase::AppConfig().SetValue("main.feed-path", std::string());
  }
  // Windows that closed themselves are deleted later: finish that before the next test looks.
  ~PreUpdateWndTest() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Catches windows that a failed test left open. OpenWindows() returns a vector of its own, so
    // deleting while looping is no problem for the loop.
    for (PreUpdateWnd* window : OpenWindows()) delete window;
  }

  // A feed database of an earlier version (no newer tables), written `age` ago.
  void MakeOld(const std::string& uid, std::chrono::hours age) {
    const std::string path = (dir_.path() / (uid + ".feed.db")).string();
    {
      SQLite::Database db = db::OpenDatabase(path, AccountDbKey(uid));
      db.exec("CREATE TABLE feed(id TEXT PRIMARY KEY, body TEXT)");
    }
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
  }

  // Qt lists hidden top-level widgets too, so a window that is closed but not yet deleted still
  // counts as open here.
  static std::vector<PreUpdateWnd*> OpenWindows() {
    std::vector<PreUpdateWnd*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* window = dynamic_cast<PreUpdateWnd*>(widget)) windows.push_back(window);
    }
    return windows;
  }

  testing_support::TempDir dir_;
};

TEST_F(PreUpdateWndTest, TextAndBarFollowTheCountAndTheSteps) {
  struct Case {
    int count;
    std::vector<int> bar;  // the position out of 100 after each step, on a 246-pixel bar
  };
  for (const Case& c : {Case{2, {50, 100}}, Case{3, {33, 66, 100}}}) {
    SCOPED_TRACE(c.count);
    DBUpdater updater;
    QPointer<PreUpdateWnd> window = new PreUpdateWnd(updater);
    EXPECT_EQ(window->text().text(), QStringLiteral("正在更新本地数据库..."));
    updater.WhenTotal(c.count);  // as the job posts them
    EXPECT_EQ(window->text().text(), QStringLiteral("正在更新本地数据库(0/%1)").arg(c.count));
    EXPECT_EQ(window->bar().BarWidth(), 0);
    for (int i = 0; i < c.count; ++i) {
      // The step number starts at 0 while the text counts finished steps, so step 0 of 3 reads
      // 1/3.
      updater.WhenStep(i);
      EXPECT_EQ(window->text().text(),
                QStringLiteral("正在更新本地数据库(%1/%2)").arg(i + 1).arg(c.count));
      // The result is cut down twice: after one of three steps the position is 100 / 3 = 33 and
      // the width 246 * 33 / 100 = 81, where a single division would give 82.
      EXPECT_EQ(window->bar().BarWidth(), 246 * c.bar[static_cast<size_t>(i)] / 100);
    }
    // Half a second after the last step the window is gone; the updater's calls then find it so.
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return window.isNull(); }, 5s));
    updater.WhenStep(0);
  }
}

TEST_F(PreUpdateWndTest, SitsInTheWorkAreasCornerOnTopBoundToItsSkin) {
  DBUpdater updater;
  auto* window = new PreUpdateWnd(updater);
  window->Popup();
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  // The offsets are to the window's top left corner: 310 - 289 leaves a gap of 21 pixels on the
  // right and 150 - 148 a gap of 2 at the bottom.
  EXPECT_EQ(window->geometry(),
            QRect(work.x() + work.width() - 310, work.y() + work.height() - 150, 289, 148));
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(window->title(), QStringLiteral("Zarn"));
  EXPECT_EQ(window->text().geometry(), QRect(25, (148 - 12) / 2 - 2, 200, 12));
  // The odd difference is cut down: (148 - 13) / 2 = 67, so the bar starts at y = 87, below the
  // text at y = 66.
  EXPECT_EQ(window->bar().geometry(), QRect(20, (148 - 13) / 2 + 20, 246, 13));
  EXPECT_EQ(skin::GetSkinItemKey(window), "window_update");
  EXPECT_EQ(skin::GetSkinItemKey(&window->bar()), "update_progress");
  window->Popup();  // a second call leaves the open window where it is
  EXPECT_EQ(window->geometry().size(), QSize(289, 148));
  window->close();  // deletes it
}

TEST_F(PreUpdateWndTest, UpgradeShowsTheWindowAndContinuesAfterIt) {
  MakeOld("1001", 5h);
  MakeOld("1002", 2h);
  bool continued = false;
  bool window_gone_first = false;
  const std::unique_ptr<DBUpdater> updater = UpgradeDatabasesThen([&] {
    continued = true;
    // Looked up inside the continuation, because the order matters: the window has to be deleted
    // by the time the program goes on, not merely soon after.
    window_gone_first = OpenWindows().empty();
  });
  ASSERT_EQ(OpenWindows().size(), 1u);
  const QPointer<PreUpdateWnd> window = OpenWindows().front();
  EXPECT_TRUE(window->isVisible());
  // The call returns with the window up and the continuation still pending; it arrives while the
  // waits below process events.
  EXPECT_FALSE(continued);
  // The null check comes first, as the window may delete itself between two looks. It also ends
  // the wait if the full bar was missed.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return window.isNull() || window->bar().BarWidth() == 246; }, 30s));
  const Clock::time_point last_step = Clock::now();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return continued; }, 30s));
  // The window leaves half a second after the last step, and the continuation comes later still:
  // at least 700 ms after the full bar was seen.
  EXPECT_GE(Clock::now() - last_step, 700ms);
  EXPECT_TRUE(window_gone_first);
  // Both table checks have to give false for each account, so an upgrade that stopped after the
  // first database would fail here.
  for (const char* uid : {"1001", "1002"}) {
    std::string account, feed;
    GetAccountDbPaths(uid, account, feed);
    EXPECT_FALSE(CheckFeedTableA(account, uid)) << uid;
    EXPECT_FALSE(CheckFeedTableB(feed, uid)) << uid;
  }
}

TEST_F(PreUpdateWndTest, CurrentDatabasesContinueAtOnce) {
  std::string account, feed;
  GetAccountDbPaths("1001", account, feed);
  // Opening the databases the normal way creates them with the current tables, so there is nothing
  // to upgrade. The continuation then runs inside the call below, before any event is processed.
  OpenAccountDbs("1001", account, feed);
  bool continued = false;
  const std::unique_ptr<DBUpdater> updater = UpgradeDatabasesThen([&] { continued = true; });
  EXPECT_TRUE(continued);
  EXPECT_TRUE(OpenWindows().empty());
}

TEST_F(PreUpdateWndTest, ClosingTheWindowEarlyBreaksNothing) {
  MakeOld("1001", 5h);
  MakeOld("1002", 2h);
  bool continued = false;
  const std::unique_ptr<DBUpdater> updater = UpgradeDatabasesThen([&] { continued = true; });
  ASSERT_EQ(OpenWindows().size(), 1u);
  // The upgrade is still pending at this point. Its later reports find no window, and the
  // continuation must come all the same, or the program would not get past its start.
  OpenWindows().front()->close();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return continued; }, 30s));
  EXPECT_TRUE(OpenWindows().empty());
}

TEST_F(PreUpdateWndTest, ScreenshotAtOneOfTwo) {
  // The first process runs this same test again in a child on an X server of its own and takes
  // over the result; the code below runs in that child.
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  DBUpdater updater;
  auto* window = new PreUpdateWnd(updater);
  window->Popup();
  // One step of two puts the bar at 50 of 100, which is 246 * 50 / 100 = 123 pixels.
  updater.WhenTotal(2);
  updater.WhenStep(0);
  ASSERT_TRUE(testing_support::SaveWindowPng(*window, "pre_update_wnd_1_of_2"));
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  // QRect's bottomRight() is the last pixel inside, one less than position plus size: -310 + 289 -
  // 1 = -22 and -150 + 148 - 1 = -3.
  EXPECT_EQ(window->frameGeometry().bottomRight(),
            QPoint(work.x() + work.width() - 22, work.y() + work.height() - 3));
  window->close();
}

}  // namespace
}  // namespace jwtalk
