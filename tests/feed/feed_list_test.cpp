// The feed list on a real feed session and its encrypted database: what each mode shows, asks
// the store and offers to delete; paging as the user scrolls and as the refresh comes; the
// session's signals; the loading row, the space bar and the empty picture.
#include "feed/feed_list.h"

#include "ctrls/button.h"
#include "ctrls/ctrl_frame.h"
#include "feed/feed_ctrl.h"
#include "feed/feed_info_panel.h"
#include "feed_items_env.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace feed_items_test {
namespace {

using namespace std::chrono_literals;
using jwtalk::Feed;
using jwtalk::FeedList;

constexpr int64_t kActor = -100007;

// Builds the biz from actor, id and subtype, so the expected lists can be read directly:
// StoryOf(4, 1004, 7, 701) becomes "-100007_4_701". The time sets the place in the list, where
// newer stories stand higher.
Feed StoryOf(int64_t id, int32_t time, int type = 5, int stype = 502, int64_t actor = kActor) {
  Feed feed = feed_test::Story(
      id, std::to_string(actor) + "_" + std::to_string(id) + "_" + std::to_string(stype), actor);
  feed.time = time;
  feed.type = type;
  feed.stype = stype;
  return feed;
}

// The list's items, top first, once it has taken in what the store gives.
std::vector<std::string> Shown(const FeedList& list) {
  // EXPECT because the function returns a value. If the wait runs out, the items shown so far are
  // still returned, and the caller's comparison shows what is missing.
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return list.idle(); }, 20s));
  std::vector<std::string> biz;
  for (const jwtalk::FeedCtrlBase* item : list.Items()) {
    biz.push_back(item->feed().biz);
  }
  return biz;
}

// Answers the next prompt with button 1 (Yes) or 2 (No) once its modal run has started.
void AnswerPrompt(int button) {
  // Has to be called before the action that opens the prompt: the modal run does not return until
  // it is answered, and the timer fires inside it. A prompt must follow each call, or the timer
  // keeps polling and answers a later one.
  auto* poll = new QTimer();
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, button] {
    QWidget* prompt = QApplication::activeModalWidget();
    if (prompt == nullptr) {
      return;
    }
    // Stopped before the click, so that events processed during the click cannot answer twice. The
    // timer is deleted later because its own signal is still running.
    poll->stop();
    poll->deleteLater();
    auto* pressed =
        prompt->findChild<ctrls::Button*>(QStringLiteral("prompt_button%1").arg(button));
    ASSERT_NE(pressed, nullptr);
    QTest::mouseClick(pressed, Qt::LeftButton);
  });
  poll->start();
}

// The condition is never true, so this processes events for the full 50 ms. It gives an unwanted
// change the chance to appear, and it is shorter than the 200 ms between two steps of a batch.
void Settle() {
  testing_support::WaitUntilProcessingEvents([] { return false; }, 50ms);
}

class FeedListTest : public FeedItemsTest {
 protected:
  // A list of the feed tab's width, small enough that ten items need scrolling.
  std::unique_ptr<FeedList> MakeList(int height = 120) {
    auto list = std::make_unique<FeedList>(session.get());
    // Tests that want their items on screen without scrolling pass a larger height, 600 or 2000.
    list->resize(300, height);
    list->show();
    return list;
  }
};

TEST_F(FeedListTest, EachModeShowsItsItemsFromItsQueryWithItsDeleteTip) {
  StoreRow(StoryOf(1, 1001));                          // unread status
  StoreRow(StoryOf(2, 1002), /*unread=*/false);        // read status
  StoreRow(StoryOf(3, 1003), true, /*starred=*/true);  // unread, starred
  StoreRow(StoryOf(4, 1004, 7, 701));                  // unread photo
  StoreRow(StoryOf(5, 1005, 5, 502, -100008));         // unread, another actor
  Feed notice = feed_test::Notice(-6, "n_6", "x", "http://www.social.example/s#c");
  StoreRow(notice);
  struct Case {
    int mode;
    std::vector<std::string> shown;
    const char* tip;
  };
  const std::string s1 = "-100007_1_502", s2 = "-100007_2_502", s3 = "-100007_3_502",
                    s4 = "-100007_4_701", s5 = "-100008_5_502";
  // Mode 0 shows unread stories, newest first: the read s2 and the notice are missing. Mode 4 is
  // its opposite and gives s2 alone. Being starred or followed does not take a story out of mode
  // 0, as s3 and s4 show.
  const Case cases[] = {
      {0, {s5, s4, s3, s1}, "Delete"},
      {2, {s3}, "Cancel collection"},
      {3, {"n_6"}, "Close"},
      {4, {s2}, "Delete"},
      {5, {s4}, ""},
      {6, {s4, s3, s2, s1}, "Delete"},   // the one actor in the filter, read or not
      {8, {}, "Delete"},                 // no relations stored
      {42, {s5, s4, s3, s1}, "Delete"},  // any other mode is mode 0
  };
  // Done before any list exists, so mode 5 has to find the followed story through its query and
  // not through a signal.
  session->SetFocus(s4, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto list = MakeList(600);
    // This mode needs an actor, which ShowMode() does not take.
    if (c.mode == FeedList::kStoriesOfActor) {
      list->ShowOneBuddy(kActor);
    } else {
      list->ShowMode(c.mode);
    }
    EXPECT_EQ(Shown(*list), c.shown);
    EXPECT_EQ(std::string(FeedList::DeleteTip(c.mode)), c.tip);
    for (jwtalk::FeedCtrlBase* item : list->Items()) {
      if (c.mode == FeedList::kFocused) {
        break;  // the followed item keeps the tip of its own
      }
      auto* ctrl = dynamic_cast<jwtalk::FeedCtrl*>(item);
      ASSERT_NE(ctrl, nullptr);
      ASSERT_NE(ctrl->close_button(), nullptr);
      EXPECT_EQ(ctrl->close_button()->toolTip().toStdString(), c.tip);
    }
  }
  EXPECT_EQ(std::string(FeedList::DeleteQuestion(FeedList::kStarred)),
            "Delete this news feed in favorite?");
  EXPECT_EQ(std::string(FeedList::DeleteQuestion(FeedList::kAllStories)), "Delete this news feed?");
}

TEST_F(FeedListTest, TheKindFilterAndTheItemsThatNeverShow) {
  auto list = MakeList(600);
  struct Case {
    std::set<int64_t> kinds;
    std::vector<std::string> shown;
  };
  StoreRow(StoryOf(1, 1001, 5, 502));
  StoreRow(StoryOf(2, 1002, 5, 503));
  StoreRow(StoryOf(3, 1003, 7, 701));
  // The smallest code decides how the whole set is read: from 100 up the codes are subtypes, below
  // that types. In {7, 502} the 7 makes both count as types, and as no story has type 502, the
  // status stays out.
  const Case cases[] = {
      {{}, {"-100007_3_701", "-100007_2_503", "-100007_1_502"}},
      {{5}, {"-100007_2_503", "-100007_1_502"}},
      {{502}, {"-100007_1_502"}},
      {{7, 502}, {"-100007_3_701"}},  // the smallest code is below 100: types are compared
  };
  for (const Case& c : cases) {
    list->ShowBuddySet(c.kinds);
    EXPECT_EQ(Shown(*list), c.shown);
  }
  list->ShowMode(FeedList::kAllStories);
  // The starting point for the arrivals below: three stories, with the filter gone.
  ASSERT_EQ(Shown(*list).size(), 3U);
  // Arrivals: broken ones never show, a repeat changes nothing, a same-time one goes above.
  Feed empty_biz = StoryOf(10, 2000);
  empty_biz.biz.clear();
  Feed empty_content = StoryOf(11, 2000);
  empty_content.content.clear();
  Feed no_id = StoryOf(0, 2000);
  no_id.biz = "no-id";
  Feed no_actor = StoryOf(12, 2000, 5, 502, 0);
  no_actor.biz = "no-actor";
  Feed negative_type = StoryOf(13, 2000, -1, 502);
  Feed reply_notice = StoryOf(14, 2000);
  reply_notice.content = "<f><xfe:reply>a reply</xfe:reply></f>";
  for (const Feed& broken :
       {empty_biz, empty_content, no_id, no_actor, negative_type, reply_notice}) {
    // The signal is raised directly, with nothing stored, so the list's own check is what turns
    // the feed away.
    session->SignalFeedAdded(broken);
  }
  EXPECT_EQ(list->GetCount(), 3);
  session->SignalFeedAdded(StoryOf(1, 1001));
  EXPECT_EQ(list->GetCount(), 3) << "shown already";
  // Shares the time 1002 with story 2 and is expected directly above it.
  session->SignalFeedAdded(StoryOf(20, 1002));
  EXPECT_EQ(Shown(*list), (std::vector<std::string>{"-100007_3_701", "-100007_20_502",
                                                    "-100007_2_503", "-100007_1_502"}));
}

TEST_F(FeedListTest, ShowBuddySetWithTheSameSetDoesNotReload) {
  auto list = MakeList();
  list->ShowBuddySet({7});
  const int loads = list->reload_count();
  list->ShowBuddySet({7});
  EXPECT_EQ(list->reload_count(), loads);
  list->ShowBuddySet({1});
  EXPECT_EQ(list->reload_count(), loads + 1);
  list->ShowMode(FeedList::kAllStories);
  list->ShowBuddySet({1});
  // Counted from loads: the set {1} made it + 1, ShowMode() + 2, and the same set again + 3.
  // Leaving the filter forgets the set, so it is not taken as unchanged.
  EXPECT_EQ(list->reload_count(), loads + 3) << "mode 0 before: the set is applied again";
}

TEST_F(FeedListTest, ReloadPagesInAFewAtOnceAndTheRestInBatches) {
  for (int i = 1; i <= 12; ++i) {
    StoreRow(StoryOf(i, 1000 + i));
  }
  // Tall enough for the first items, so their number is set by the mode and not by the room. The
  // count is read without processing events and covers what came at once.
  auto list = MakeList(2000);
  list->ShowMode(FeedList::kAllStories);
  EXPECT_EQ(list->GetCount(), 6) << "modes 0 and 1 take six at once";
  auto other = MakeList(2000);
  other->ShowOneBuddy(kActor);
  EXPECT_EQ(other->GetCount(), 3) << "other modes three";
}

TEST_F(FeedListTest, ABatchInsertsItsCountNowAndFiveEvery200Ms) {
  // Nothing stored: only the batch brings items.
  auto batch = MakeList(2000);
  std::vector<Feed> feeds;
  for (int i = 1; i <= 12; ++i) {
    // The times fall from 2999 to 2988, so the feeds are handed over newest first.
    feeds.push_back(StoryOf(100 + i, 3000 - i));
  }
  batch->AddFeedsd2(feeds, 2);
  EXPECT_EQ(batch->GetCount(), 2);
  Settle();
  EXPECT_EQ(batch->GetCount(), 2) << "the rest waits 200 ms";
  // Two at once and five after the first 200 ms make 7; the second step brings the remaining five,
  // which makes 12. The list is idle only after the last.
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return batch->GetCount() >= 7; }, 10s));
  EXPECT_EQ(batch->GetCount(), 7);
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return batch->GetCount() >= 12; }, 10s));
  EXPECT_TRUE(batch->idle());
  // A list gone before its batch does nothing.
  auto gone = MakeList();
  gone->AddFeedsd2(feeds, 1);
  gone.reset();
  Settle();
}

TEST_F(FeedListTest, MoreItemsComeNearTheEndAndWithTheRefresh) {
  for (int i = 1; i <= 35; ++i) {
    StoreRow(StoryOf(i, 1000 + i));
  }
  auto list = MakeList(100);
  list->ShowMode(FeedList::kAllStories);
  EXPECT_EQ(Shown(*list).size(), 10U) << "ten, then nothing until the user is near the end";
  QScrollBar& bar = list->scroll_bar();
  // More than two pages of range keep the top clearly away from the end, so the first ten are not
  // followed by more on their own.
  ASSERT_GT(bar.maximum(), 2 * bar.pageStep());
  bar.setValue(bar.maximum());
  EXPECT_EQ(Shown(*list).size(), 20U);
  // Twenty shown out of 35, newest first, run from story 35 down to story 16.
  EXPECT_EQ(list->Items().back()->feed().biz, "-100007_16_502");
  // The refresh adds a page older than the oldest shown, whatever the scroll position.
  bar.setValue(0);
  list->RunRefreshForTesting();
  EXPECT_EQ(Shown(*list).size(), 30U);
  list->RunRefreshForTesting();
  // Only five older stories were left, so the last page is a short one: 30 + 5 = 35.
  EXPECT_EQ(Shown(*list).size(), 35U);
  list->RunRefreshForTesting();
  EXPECT_EQ(Shown(*list).size(), 35U) << "nothing older is left";
  EXPECT_FALSE(list->filling());
}

TEST_F(FeedListTest, ARefreshThatFindsOnlyShownItemsLeavesThemAsTheyAre) {
  for (int i = 1; i <= 3; ++i) {
    StoreRow(StoryOf(i, 1000 + i), /*unread=*/true, /*starred=*/true);
  }
  auto list = MakeList();
  list->ShowMode(FeedList::kStarred);  // its query takes no cursor: it answers them again
  ASSERT_EQ(Shown(*list).size(), 3U);
  const std::vector<jwtalk::FeedCtrlBase*> before = list->Items();
  list->RunRefreshForTesting();
  EXPECT_FALSE(list->filling()) << "nothing new: no filling starts";
  // The item pointers are compared, so a list that rebuilt equal items would fail too, and with it
  // would go their focus and state.
  EXPECT_EQ(list->Items(), before);
}

TEST_F(FeedListTest, DeletingAsksAndTheSessionsAnswerChangesTheList) {
  StoreRow(StoryOf(1, 1001));
  StoreRow(StoryOf(2, 1002), true, /*starred=*/true);
  auto list = MakeList(600);
  list->ShowMode(FeedList::kAllStories);
  ASSERT_EQ(Shown(*list).size(), 2U);
  auto* item = dynamic_cast<jwtalk::FeedCtrl*>(list->FindItem("-100007_1_502"));
  ASSERT_NE(item, nullptr);
  // "No" keeps it; "Yes" marks it read, and it leaves through the read signal.
  AnswerPrompt(2);
  // Opens the prompt and returns after it is answered, which is why the answer is set up one line
  // earlier.
  item->WhenDelete();
  Settle();
  EXPECT_EQ(Shown(*list).size(), 2U);
  AnswerPrompt(1);
  item->WhenDelete();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return list->FindItem("-100007_1_502") == nullptr; }, 10s));
  // The row stays in the store and is just marked read, so the story can still turn up in the
  // modes that show read ones.
  EXPECT_EQ(QueryInt("SELECT unread FROM feed WHERE biz = '-100007_1_502'"), 0);

  // Favourites: un-starring removes the item at once; starring adds it in time order.
  auto starred = MakeList(600);
  starred->ShowMode(FeedList::kStarred);
  ASSERT_EQ(Shown(*starred), std::vector<std::string>{"-100007_2_502"});
  // The story was marked read above and has left the first list, but favourites do not ask for
  // unread. With the time 1001 it goes below the one of 1002.
  session->SetStarred("-100007_1_502", true);
  EXPECT_EQ(Shown(*starred), (std::vector<std::string>{"-100007_2_502", "-100007_1_502"}));
  session->SetStarred("-100007_2_502", false);
  EXPECT_EQ(Shown(*starred), std::vector<std::string>{"-100007_1_502"});
  // Both lists hear the same signal and act by their mode: favourites drop the item, this one
  // keeps it and updates its feed.
  EXPECT_EQ(list->FindItem("-100007_2_502")->feed().starred, false) << "shown elsewhere: updated";

  // Notices: the prompt comes, and a yes changes nothing.
  StoreRow(feed_test::Notice(-6, "n_6", "x"));
  auto notices = MakeList(600);
  notices->ShowMode(FeedList::kNotices);
  ASSERT_EQ(Shown(*notices), std::vector<std::string>{"n_6"});
  AnswerPrompt(1);
  dynamic_cast<jwtalk::FeedCtrl*>(notices->FindItem("n_6"))->WhenDelete();
  Settle();
  Settle();
  EXPECT_EQ(Shown(*notices), std::vector<std::string>{"n_6"});
}

TEST_F(FeedListTest, TheSessionsSignalsReachTheItems) {
  StoreRow(StoryOf(1, 1001));
  Feed with_fbid = StoryOf(2, 1002);
  StoreRow(with_fbid);
  // Written before the list is made, so that the item loaded from the row carries the fbid that
  // LookupBiz() is asked for below.
  Exec("UPDATE feed SET fbid = '777' WHERE id = 2");
  auto list = MakeList(600);
  list->ShowMode(FeedList::kAllStories);
  ASSERT_EQ(Shown(*list).size(), 2U);

  // A biz the list does not show is skipped, and the empty map two lines down changes nothing.
  session->SignalReplyCountChanged({{"-100007_1_502", 12}, {"unknown", 4}});
  session->SignalLikesCountChanged({{"-100007_1_502", 5}});
  session->SignalShareCountChanged({});
  const jwtalk::FeedInfoPanel* bar = list->FindItem("-100007_1_502")->info_panel();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->comment_button(), nullptr);
  EXPECT_EQ(bar->comment_button()->text(), "12");
  session->SignalLikedChanged("-100007_1_502", true);
  EXPECT_TRUE(list->FindItem("-100007_1_502")->feed().liked);

  // The session finds shown items by their "actor_id" (the actor without its sign) or fbid.
  Feed found;
  session->WhenFindShownFeed("100007_1", found);
  EXPECT_EQ(found.biz, "-100007_1_502");
  Feed by_fbid;
  EXPECT_EQ(session->LookupBiz("777"), "-100007_2_502");
  Feed none;
  session->WhenFindShownFeed("1_1", none);
  // The Feed passed in is filled on a match and otherwise left as it was, so an empty biz means
  // not found.
  EXPECT_TRUE(none.biz.empty());
  // The list's lookup goes with the list.
  const size_t handlers = session->WhenFindShownFeed.size();
  // The count is compared with the earlier one and not with zero, since others may have handlers
  // there too.
  list.reset();
  EXPECT_EQ(session->WhenFindShownFeed.size(), handlers - 1);
  // The row with fbid 777 is still in the store; the answer is empty because the lookup went
  // through the shown items.
  EXPECT_EQ(session->LookupBiz("777"), "");

  // All feeds read: a reload, which finds nothing unread.
  auto again = MakeList(600);
  again->empty_image = QImage(40, 400, QImage::Format_ARGB32_Premultiplied);
  again->ShowMode(FeedList::kAllStories);
  ASSERT_EQ(Shown(*again).size(), 2U);
  // This mode shows unread stories only, so after the reload nothing is left and the picture takes
  // the place of the items.
  session->MarkAllFeedsRead();
  EXPECT_TRUE(Shown(*again).empty());
  EXPECT_TRUE(again->show_empty_picture());
}

TEST_F(FeedListTest, FollowedItemsKeepTheOrderOfTheirNewestComments) {
  StoreRow(StoryOf(1, 1001));
  StoreRow(StoryOf(2, 1002));
  session->SetFocus("-100007_1_502", true);
  // Gives the two followed stories different times; without it their order would not be settled.
  // Neither has a comment yet, so the later one followed comes first.
  clock->Advance(10'000);
  session->SetFocus("-100007_2_502", true);
  auto list = MakeList(600);
  list->ShowMode(FeedList::kFocused);
  EXPECT_EQ(Shown(*list), (std::vector<std::string>{"-100007_2_502", "-100007_1_502"}))
      << "the newest comment first";
  jwtalk::FeedReply reply;
  reply.fid = 1;
  reply.rid = 99;
  reply.ruid = 7;
  reply.biz = "-100007_1_502";
  reply.content = "<f>hi</f>";
  // Dated later than the time either story was followed, so this comment lifts story 1 to the top.
  reply.timetext = "2030-01-01 00:00:00";
  ASSERT_TRUE(session->StoreReplies({reply}));
  EXPECT_EQ(Shown(*list), (std::vector<std::string>{"-100007_1_502", "-100007_2_502"}));
  session->SetFocus("-100007_2_502", false);
  EXPECT_EQ(Shown(*list), std::vector<std::string>{"-100007_1_502"});
}

TEST_F(FeedListTest, TheLoadingRowGoesWithTheFirstBatch) {
  auto list = MakeList();
  EXPECT_EQ(ctrls::FrameCount(*list), 2) << "the scroll-to-top strip and the loading row";
  EXPECT_EQ(list->contentsMargins().top(),
            FeedList::kScrollTopHeight + jwtalk::FeedLoadingCtrl::kHeight);
  // Centred in whole pixels: with a width of 300 the left edge is (300 - 27) / 2 = 136.
  EXPECT_EQ(list->loading_row().gif().geometry(), QRect((list->width() - 27) / 2, 5, 27, 19));
  session->SignalNewsFeedLoaded();
  EXPECT_EQ(ctrls::FrameCount(*list), 1);
  // The strips take their room from the top margin, so it has to shrink with the row or an empty
  // band would remain.
  EXPECT_EQ(list->contentsMargins().top(), FeedList::kScrollTopHeight);
}

TEST_F(FeedListTest, SpaceScrollsAtMostHalfAPageAndTheEmptyPictureStaysNearTheTop) {
  for (int i = 1; i <= 10; ++i) {
    StoreRow(StoryOf(i, 1000 + i));
  }
  auto list = MakeList(100);
  list->ShowMode(FeedList::kAllStories);
  ASSERT_EQ(Shown(*list).size(), 10U);
  QApplication::setActiveWindow(list.get());
  list->Items().front()->setFocus();
  // Read after the focus is set, so that a scroll caused by focusing does not count as one by the
  // space bar.
  const int before = list->scroll_bar().value();
  QTest::keyClick(list.get(), Qt::Key_Space);
  const int moved = list->scroll_bar().value() - before;
  EXPECT_GT(moved, 0);
  EXPECT_LE(moved, list->scroll_bar().pageStep() / 2);

  struct Case {
    QSize list, image;
    QPoint at;
  };
  // The place is centred, with the top kept between 0 and 100. For the second case (800 - 100) / 2
  // = 350 is cut to 100, and for the third (100 - 300) / 2 = -100 is raised to 0, so the upper
  // part of a tall picture stays in view.
  const Case cases[] = {
      {{300, 200}, {100, 100}, {100, 50}},   // centred
      {{300, 800}, {100, 100}, {100, 100}},  // no lower than 100
      {{300, 100}, {100, 300}, {100, 0}},    // taller than the list: at the top
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FeedList::EmptyImagePos(c.list, c.image), c.at);
  }
}

}  // namespace
}  // namespace feed_items_test
