// The toast host window through the notification session: opening, paging, priority records,
// the menu, discarded records and the placement at the work area's corner.

#include "notify/notify_host_window.h"

#include "appdata/translation_catalogue.h"
#include "notify/buddy_records.h"
#include "notify/notify_category.h"
#include "notify/notify_session.h"
#include "notify_test_env.h"
#include "ui/ui_clock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using jwtalk::NotifyData;
using jwtalk::NotifyHostWindow;
using notify_test::FakeNotifyClient;

// Expected texts come from the same catalogue as the menu's, so the checks hold whatever language
// is current.
std::string Tr(const char* key) { return appdata::Translate(key); }

// A record with a plain control of a given height (none at all for height 0).
struct PlainRecord : NotifyData {
  // `deleted` points to a counter of the caller that must outlive the record, because the
  // destructor adds to it; this is how the tests see when the session gives a record up.
  PlainRecord(int* deleted, int height, int priority = 0, std::string category = "album")
      : deleted(deleted), height(height), priority(priority), category(std::move(category)) {}
  ~PlainRecord() override { ++*deleted; }
  QWidget* CreateCtrl() override {
    // A null control stands for a record that cannot be shown.
    if (height == 0) return nullptr;
    auto* ctrl = new QWidget;
    // The height also serves as a mark: tests that use different heights can tell from the control
    // which record is on view.
    ctrl->setFixedSize(230, height);
    return ctrl;
  }
  int Priority() const override { return priority; }
  std::string GetCategory() const override { return category; }
  const char* Caption() const override { return "提醒"; }
  int* deleted;
  int height;
  int priority;
  std::string category;
};

class HostWindow : public testing::Test {
 protected:
  // The session calls this maker when it needs a window. Chat toasts get none here, and `closed`
  // is handed on so that the window can tell the session that it has ended.
  HostWindow()
      : session(&client, [this](jwtalk::NotifySession& s, bool chat,
                                std::function<void()> closed) -> std::unique_ptr<jwtalk::NotifyHost> {
          if (chat) return nullptr;
          auto window = std::make_unique<NotifyHostWindow>(s, std::move(closed));
          // Pointers stay in the list after their windows are destroyed, so its size may be used,
          // as the number of windows made, but not its older entries.
          windows.push_back(window.get());
          return window;
        }) {}
  NotifyHostWindow& window() { return *static_cast<NotifyHostWindow*>(session.host()); }
  // The session takes the record over. The returned pointer is good while the session keeps the
  // record, which for height 0 may already be over on return.
  PlainRecord* Add(int height, int priority = 0) {
    auto* record = new PlainRecord(&deleted, height, priority);
    session.AddNotify(record);
    return record;
  }

  ui::ManualClock clock{0};
  FakeNotifyClient client;
  int deleted = 0;
  std::vector<NotifyHostWindow*> windows;  // owned by the session
  // Declared last and so destroyed first: its records still write to `deleted`, and its windows
  // use the clock and the client, when they go.
  jwtalk::NotifySession session;
};

TEST_F(HostWindow, OneRecordFadesInAndOutThenTheNextRecordOpensANewWindow) {
  Add(60);
  ASSERT_NE(session.host(), nullptr);
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(window().windowOpacity(), 0.0);
  EXPECT_TRUE(window().page_label().isHidden());
  EXPECT_TRUE(window().previous_button().isHidden());
  EXPECT_TRUE(window().next_button().isHidden());
  EXPECT_EQ(window().windowTitle(), QString::fromUtf8("提醒"));
  clock.Advance(300);
  EXPECT_EQ(window().windowOpacity(), 1.0);
  // 300 + 5199 = 5499 ms after opening the toast is still there; at 5500 ms it is gone, and its
  // record with it.
  clock.Advance(5199);
  EXPECT_TRUE(window().IsOpen());
  clock.Advance(1);
  EXPECT_EQ(session.host(), nullptr);
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(session.queue().empty());
  Add(60);
  // A second window has been made; the closed one is not used again.
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_TRUE(window().IsOpen());
}

TEST_F(HostWindow, APriorityRecordAddedOnPageOneOfThreeBecomesPageTwoAndTheSlideRestsOnIt) {
  Add(60);
  Add(60);
  Add(60);
  EXPECT_EQ(window().page_label().text(), "1/3");
  EXPECT_FALSE(window().page_label().isHidden());
  EXPECT_TRUE(window().previous_button().isHidden());
  EXPECT_FALSE(window().next_button().isHidden());
  // The priority record goes in right behind the page on view, at index 1, ahead of the two
  // ordinary records that were waiting. The current page does not change, just the total.
  PlainRecord* request = Add(100, 1);
  EXPECT_EQ(session.queue()[1], request);
  EXPECT_EQ(window().page_label().text(), "1/4");
  // The second record armed the first slide 5 s after the first page came on view.
  clock.Advance(4999);
  EXPECT_EQ(window().current(), 0);
  clock.Advance(1);
  EXPECT_EQ(window().current(), 1);
  EXPECT_EQ(window().page_label().text(), "2/4");
  EXPECT_FALSE(window().previous_button().isHidden());
  // A page with priority does not time out: half a minute later it has neither slid on nor closed.
  clock.Advance(30000);
  EXPECT_EQ(window().current(), 1);
  EXPECT_TRUE(window().IsOpen());
}

TEST_F(HostWindow, RecordsWhoseControlCannotBeMadeAreDropped) {
  Add(0);
  EXPECT_EQ(session.host(), nullptr) << "the only record was discarded: closed at once";
  EXPECT_EQ(deleted, 1);

  // A first record that cannot be shown gives way to the next one.
  session.queue().push_back(new PlainRecord(&deleted, 0));
  Add(70);
  ASSERT_NE(session.host(), nullptr);
  EXPECT_TRUE(window().IsOpen());
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(session.queue().size(), 1u);
  EXPECT_EQ(window().current_ctrl()->height(), 70);
}

TEST_F(HostWindow, RemovingRecordsKeepsThePageOnViewOrClosesWhenNoneIsLeft) {
  // Three different heights, so the control's height tells which record is on view after the
  // indexes have shifted.
  PlainRecord* first = Add(60);
  PlainRecord* second = Add(61);
  PlainRecord* third = Add(62);
  window().ShowNext();
  window().ShowNext();
  ASSERT_EQ(window().current(), 2);
  session.RemoveNotify(first);  // before the page on view
  // The page on view was index 2 and moves to 1 because a record before it left; it is still the
  // third record, now shown as 2/2.
  EXPECT_EQ(window().current(), 1);
  EXPECT_EQ(window().page_label().text(), "2/2");
  session.RemoveNotify(third);  // the page on view, and the last: one back
  EXPECT_EQ(window().current(), 0);
  EXPECT_EQ(window().current_ctrl()->height(), 61);
  session.RemoveNotify(second);
  EXPECT_EQ(session.host(), nullptr);
  EXPECT_EQ(deleted, 3);
}

TEST_F(HostWindow, TheMenu) {
  struct Case {
    int item;
    const char* key;  // the per-user value it writes, or null
    bool closes;
  };
  const std::string category = "im-app";
  // The items are positions in the menu; 2 is missing because it is the separator. The key of the
  // second case is "notify.block-" followed by the category of the records.
  const std::vector<Case> cases = {{0, "quiet.enable", true},
                                   {1, "notify.block-im-app", true},
                                   {3, nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Two records, so that closing the toast also has a waiting one to throw away.
    session.AddNotify(new PlainRecord(&deleted, 60, 0, category));
    session.AddNotify(new PlainRecord(&deleted, 60, 0, category));
    // The counter runs on through the cases, so the check further down uses the difference.
    const int before = deleted;
    QMenu menu;
    window().BuildMenu(menu);
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text().toStdString(), Tr("Switch to the quiet mode"));
    std::string block = Tr("Close %s pop remind");
    // The category's name takes the place of the two characters "%s"; the translated text has to
    // contain them for the search to succeed.
    block.replace(block.find("%s"), 2, jwtalk::NotifyCategoryName(category));
    EXPECT_EQ(actions[1]->text().toStdString(), block);
    EXPECT_NE(block.find(jwtalk::NotifyCategoryName(category)), std::string::npos);
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text().toStdString(), Tr("More Settings"));
    actions[c.item]->trigger();
    if (c.key != nullptr) {
      EXPECT_TRUE(client.config.GetBool(c.key));
      // Switches the value off again, so that the quiet mode or the block does not carry over into
      // the next case.
      ASSERT_TRUE(client.config.SetUserValue(c.key, std::string("0")));
    }
    EXPECT_EQ(session.host() == nullptr, c.closes);
    if (c.closes) {
      EXPECT_EQ(deleted - before, 2) << "the queue goes with the toast";
    } else {
      EXPECT_EQ(client.config_pages, std::vector<int>{3}) << "the notification settings page";
      // Opening the settings leaves the toast on view, so it is closed by hand here.
      session.CloseHosts();
    }
  }
}

TEST_F(HostWindow, AFriendOnlineToastShowsTheWholeControlAndHugsIt) {
  const net::Jid friend_jid("2002@chat.zarn.im");
  client.AddFriend(friend_jid.Str(), "王小明");
  session.AddNotify(new jwtalk::BuddyShowOnlineData(&client, friend_jid));
  ASSERT_NE(session.host(), nullptr);
  // Lets the pending layout events run, so that the heights below are the final ones.
  QCoreApplication::processEvents();
  QWidget* ctrl = window().current_ctrl();
  ASSERT_NE(ctrl, nullptr);
  EXPECT_EQ(ctrl->height(), 55) << "the list keeps the control's own height";
  EXPECT_GE(window().list().height(), 55);
  const QRect wa = QGuiApplication::primaryScreen()->availableGeometry();
  // The list is 4 higher than its control, 55 + 4 = 59, and the last argument asks for a window
  // that fits closely around it.
  EXPECT_EQ(window().geometry(), jwtalk::PlaceToast(wa, 55, 59, true).rect);
}

TEST(ToastPlacement, AtTheWorkAreasLowerRightCorner) {
  struct Case {
    const char* name;
    QRect wa;
    int content_h, list_h;
    bool hug;
    QRect rect;
    bool scroll_bar;
  };
  const QRect screen(0, 0, 1920, 1040);
  // Widths are 323 with a margin of 30 at the right and bottom: 1567 + 323 = 1890 = 1920 - 30. The
  // height is the list's plus 49, so 200 gives 249, but at least 110 without hugging. The cap is
  // 1040 / 2 + 100 = 620, which makes a window of 630; a list of 581 reaches it exactly, 581 + 49
  // = 630, and still needs no scroll bar.
  const std::vector<Case> cases = {
      {"small content is 100 high", screen, 50, 54, false, QRect(1567, 900, 323, 110), false},
      {"the list's height counts", screen, 50, 200, false, QRect(1567, 761, 323, 249), false},
      {"capped at half the area plus 100", screen, 800, 804, false, QRect(1567, 380, 323, 630), true},
      {"exactly at the cap", screen, 577, 581, false, QRect(1567, 380, 323, 630), false},
      {"friend online hugs its control", screen, 55, 59, true, QRect(1567, 901, 323, 109), false},
      {"a work area off the origin", QRect(100, 50, 800, 600), 50, 54, false,
       QRect(547, 510, 323, 110), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const jwtalk::ToastPlacement place = jwtalk::PlaceToast(c.wa, c.content_h, c.list_h, c.hug);
    EXPECT_EQ(place.rect, c.rect);
    EXPECT_EQ(place.scroll_bar, c.scroll_bar);
  }
}

TEST_F(HostWindow, TheWindowSitsWherePlacementSays) {
  Add(120);
  const QRect wa = QGuiApplication::primaryScreen()->availableGeometry();
  // The real window has to agree with the function tested above, again with a list 4 higher than
  // the control: 120 + 4 = 124.
  EXPECT_EQ(window().geometry(), jwtalk::PlaceToast(wa, 120, 124, false).rect);
  EXPECT_EQ(window().width(), 323);
  EXPECT_TRUE(window().windowFlags().testFlag(Qt::Tool));
  EXPECT_TRUE(window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // The toast appears without becoming the active window, so it does not take the keyboard from
  // what the user is doing.
  EXPECT_TRUE(window().testAttribute(Qt::WA_ShowWithoutActivating));
}

}  // namespace
