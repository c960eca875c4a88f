// The applications list of the applications tab over the local service's application centre:
// its waiting and empty lines, one row per application, what a click opens, the countdown and
// the set-time window that starts it.

#include "mainwnd/my_app_tree.h"

#include "app_list_service_test.h"
#include "base/service_settings.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/app_downloader.h"
#include "mainwnd/set_time_window.h"
#include "support/wait_until.h"
#include "ui/ui_clock.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using mainwnd_test::FakeMainWndClient;

// Checks MyAppTree against a real downloader that fetches its list from the local service. The
// base fixture provides service_, downloader_ and opened_, which collects the opened links; SetUp
// hands the downloader to the client the tree is built on. The first paint of a tree requests the
// list, so a tree has to be shown before it gets rows, which ShownTree does before it waits for
// the ready state. Timed starts are kept in the downloader's entries as well as shown by the rows,
// so tests look at both.
class MyAppTreeTest : public AppListServiceTest {
 protected:
  void SetUp() override {
    AppListServiceTest::SetUp();
    client_.app_downloader = &downloader_;
  }

  // A shown list, its first download done.
  std::unique_ptr<MyAppTree> ShownTree(int width = 300) {
    auto tree = std::make_unique<MyAppTree>(client_);
    tree->resize(width, 200);
    tree->show();
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a timeout the tree is still returned, so callers that index rows check the count
    // first.
    EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return downloader_.GetState() == AppDownloader::kReady; }, 30s));
    return tree;
  }

  FakeMainWndClient client_;
};

TEST_F(MyAppTreeTest, WaitsForTheListThenShowsOneRowPerApplication) {
  MyAppTree tree(client_);
  // Before the first paint the list holds one placeholder item and no rows.
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(tree.topLevelItem(0)->text(0).toStdString(), MyAppTree::kWaitingText);
  EXPECT_TRUE(tree.rows().empty());
  tree.resize(150, 200);  // narrower than a row may be
  tree.show();            // its first paint asks for the list
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return tree.rows().size() == 4; }, 30s));
  ASSERT_EQ(tree.topLevelItemCount(), 4);
  for (int i = 0; i < 4; ++i) {
    MyAppItemCtrl& row = *tree.rows()[i];
    // A row, its tree item and the downloader's entry share one index, and the node number equals
    // it.
    EXPECT_EQ(row.node(), i);
    EXPECT_EQ(downloader_.GetApps()[i].node, i);
    EXPECT_EQ(row.name_link().text().toStdString(), downloader_.GetApps()[i].name);
    EXPECT_EQ(tree.itemWidget(tree.topLevelItem(i), 0), &row);
    EXPECT_EQ(tree.visualItemRect(tree.topLevelItem(i)).height(), MyAppItemCtrl::kHeight);
    // The tree is only 150 wide, yet its rows do not shrink below their minimum.
    EXPECT_GE(row.width(), MyAppItemCtrl::kMinWidth);
  }
  // As high as its rows, the list needs no scrolling.
  tree.resize(150, tree.ContentHeight());
  // The condition is never true, so this spends the full 200 ms on events and lets the new size
  // reach the scroll bars.
  testing_support::WaitUntilProcessingEvents([] { return false; }, 200ms);
  EXPECT_EQ(tree.verticalScrollBar()->maximum(), 0)
      << tree.height() << " " << tree.viewport()->height() << " " << tree.frameWidth();
}

TEST_F(MyAppTreeTest, AListWithoutApplicationsShowsOneEmptyLine) {
  jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  settings.app_list_page = service_->web_url() + "appcenter/";  // a page without entries
  jwbase::SetServiceSettings(settings);
  auto tree = ShownTree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  // The waiting text has given way to a blank item.
  EXPECT_TRUE(tree->topLevelItem(0)->text(0).isEmpty());
  EXPECT_TRUE(tree->rows().empty());
}

TEST_F(MyAppTreeTest, TheNameOpensTheApplicationAndTheEmptyAreaOnlySelects) {
  auto tree = ShownTree();
  ASSERT_EQ(tree->rows().size(), 4u);
  MyAppItemCtrl& second = *tree->rows()[1];
  // A point 60 pixels from the right edge misses both the icon and the name, so the click selects
  // the row and opens nothing.
  QTest::mouseClick(&second, Qt::LeftButton, {}, QPoint(second.width() - 60, 15));
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
  EXPECT_TRUE(opened_.empty());
  QTest::mouseClick(&second.name_link(), Qt::LeftButton);
  // Comparing the whole vector also proves that the name opened its link just once.
  EXPECT_EQ(opened_, std::vector<std::string>{downloader_.GetApps()[1].link});
  QTest::mouseClick(&tree->rows()[2]->icon(), Qt::LeftButton);
  // The icon opens the application too, and selects its row as well.
  EXPECT_EQ(opened_.back(), downloader_.GetApps()[2].link);
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(2));
}

TEST_F(MyAppTreeTest, TheCountdownShowsHoursAndMinutesLeft) {
  auto tree = ShownTree();
  MyAppItemCtrl& row = *tree->rows()[0];
  // 75 minutes are 1 * 60 + 15, shown as 01:15; zero hides the countdown.
  row.OnMinutesLeft(75);
  EXPECT_EQ(row.countdown().text(), "01:15");
  EXPECT_FALSE(row.countdown().isHidden());
  row.OnMinutesLeft(0);
  EXPECT_TRUE(row.countdown().isHidden());
}

TEST_F(MyAppTreeTest, TheSetTimeWindowStartsReopensWithItsValuesAndRefusesWhatDoesNotFit) {
  // The clock starts 0x1000, or 4096, ms below 2^32. The delay of 1 h 30 min set below is
  // 5,400,000 ms, so its end lies past the largest 32-bit value.
  ui::ManualClock clock{0xFFFFF000};
  auto tree = ShownTree();
  MyAppItemCtrl& row = *tree->rows()[0];
  QTest::mouseClick(&row.timed_link(), Qt::LeftButton);
  SetTimeWindow* window = tree->set_time_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->size(), QSize(SetTimeWindow::kWidth, SetTimeWindow::kHeight));
  EXPECT_TRUE(window->timed());
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  window->hours_edit().setText("1");
  window->minutes_edit().setText("30");
  window->repeat_option().SetData(1);
  QTest::mouseClick(&window->ok(), Qt::LeftButton);
  EXPECT_EQ(row.countdown().text(), "01:30");
  EXPECT_TRUE(downloader_.GetApps()[0].HasTimedStart());

  // Again: the stored delay and repeat, the timed option ticked.
  QTest::mouseClick(&row.timed_link(), Qt::LeftButton);
  // Fetched again after the click; the pointer from before OK is not relied on.
  window = tree->set_time_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->hours_edit().text(), "1");
  EXPECT_EQ(window->minutes_edit().text(), "30");
  EXPECT_TRUE(window->repeat());
  EXPECT_TRUE(window->timed());
  struct Field {
    const char* hours;
    const char* minutes;
    bool ok;
  };
  // Hours may go up to 596 and minutes from 0 to 59. Negative numbers and text that is no number
  // disable OK, while two empty fields are accepted.
  const Field kFields[] = {{"597", "0", false}, {"-1", "0", false},  {"0", "60", false},
                           {"1", "-5", false},  {"596", "59", true}, {"", "", true},
                           {"x", "1", false}};
  for (const Field& f : kFields) {
    SCOPED_TRACE(std::string(f.hours) + " h " + f.minutes + " min");
    window->hours_edit().setText(f.hours);
    window->minutes_edit().setText(f.minutes);
    EXPECT_EQ(window->ok().isEnabled(), f.ok);
  }
  // Unticked, the fields go grey and OK cancels the countdown.
  window->SetTimedOption(false);
  EXPECT_FALSE(window->hours_edit().isEnabled());
  EXPECT_FALSE(window->repeat_option().isEnabled());
  // The last row of the table left "x" in the hours, which disables OK only while the timed option
  // is ticked.
  EXPECT_TRUE(window->ok().isEnabled());
  QTest::mouseClick(&window->ok(), Qt::LeftButton);
  EXPECT_TRUE(row.countdown().isHidden());
  EXPECT_FALSE(downloader_.GetApps()[0].HasTimedStart());

  // The longest delay the window takes still counts down from its full length.
  row.SetTimedStart(true, false, 596, 59);
  // %02d sets a minimum width only, so the three-digit hours stay whole: 596:59.
  EXPECT_EQ(row.countdown().text(), QString::asprintf("%02d:%02d", 596, 59));
  row.SetTimedStart(true, false, 0, 0);  // a zero delay cancels
  EXPECT_TRUE(row.countdown().isHidden());
  EXPECT_FALSE(downloader_.GetApps()[0].HasTimedStart());
}

TEST_F(MyAppTreeTest, ARefreshedListShowsTheCountdownThatRuns) {
  auto tree = ShownTree();
  tree->rows()[2]->SetTimedStart(true, false, 0, 5);
  downloader_.Request(true);
  // The request drops the rows at once, before the new list arrives, so no row pointer or
  // reference may be kept across it.
  EXPECT_TRUE(tree->rows().empty());  // the old rows go with the old list
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return tree->rows().size() == 4; }, 30s));
  // Nobody set a time on this new row; the countdown outlived the old row and was picked up from
  // the downloader's side.
  EXPECT_EQ(tree->rows()[2]->countdown().text(), "00:05");
  EXPECT_FALSE(tree->rows()[2]->countdown().isHidden());
}

}  // namespace
}  // namespace jwtalk
