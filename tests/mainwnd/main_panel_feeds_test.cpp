// The feeds tab over a real feed session and its database: the categories with their filters
// and empty pictures, the stories and counts the lists show and how the session's signals
// change them, the forward tab, and the clear commands with their real prompt.

#include "mainwnd/main_panel_feeds.h"

#include "appdata/default_skin.h"
#include "config/config_impl.h"
#include "ctrls/button.h"
#include "ctrls/option.h"
#include "feed/feed_ctrl.h"
#include "feed/feed_info_panel.h"
#include "feed/feed_list.h"
#include "feed_panel_env.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mainwnd_test {
namespace {

using jwtalk::FeedCtrlBase;
using jwtalk::FeedList;
using namespace std::chrono_literals;

// With no current tab the result is -1, which equals no category or tab index, so a comparison
// fails cleanly and nothing is read through a null pointer.
int Current(const ctrls::TabsCtrl& tabs) {
  return tabs.current() != nullptr ? tabs.current()->index : -1;
}

// The list's items, top first, once it has taken in what the store gives.
std::vector<std::string> Shown(const FeedList* list) {
  // Gives each story's key. A list that was never made counts as empty, so tests that need the
  // list check its pointer first.
  std::vector<std::string> biz;
  if (list == nullptr) {
    return biz;
  }
  // A list that is still busy after 20 seconds is reported as a failure, but the items it has by
  // then are still returned, so the caller's comparison shows how far it got.
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return list->idle(); }, 20s));
  for (const FeedCtrlBase* item : list->Items()) {
    biz.push_back(item->feed().biz);
  }
  return biz;
}

// The comment, like and share counts on the item's bar ("" for none shown).
std::string Counts(const FeedCtrlBase* item) {
  // Tells three absences apart: "no bar" for a missing item or bar, "-" for a button that does not
  // exist, and nothing for a button without text. So "12/-/" means twelve comments, no like
  // button, and a share button showing no number.
  const jwtalk::FeedInfoPanel* bar = item != nullptr ? item->info_panel() : nullptr;
  if (bar == nullptr) {
    return "no bar";
  }
  const auto text = [](const ctrls::Button* button) {
    return button != nullptr ? button->text().toStdString() : std::string("-");
  };
  return text(bar->comment_button()) + "/" + text(bar->like_button()) + "/" +
         text(bar->share_button());
}

// Answers the prompt once its modal run has started: ticks "Don't ask me again" when asked,
// then presses button 1 (OK) or 2 (Cancel). Counts the prompts it answered.
struct PromptAnswer {
  // One object serves several prompts in a test. Assigning a fresh value sets the count back to 0,
  // so each check covers only the prompts since then.
  int button = 1;
  bool tick = false;
  int answered = 0;
  QString caption;
  // Call this before the command that opens the prompt. That command does not return until the
  // prompt closes, so the zero timer has to be waiting already and fires inside the prompt's own
  // event loop. The timer keeps a pointer to this object, which must still exist when it fires.
  void Arm() {
    QTimer::singleShot(0, [this] {
      QWidget* prompt = QApplication::activeModalWidget();
      ASSERT_NE(prompt, nullptr);
      // Copied now, because the prompt is closed by the time the test looks at its caption.
      caption = prompt->windowTitle();
      if (tick) {
        auto* option = prompt->findChild<ctrls::Option*>(QStringLiteral("prompt_option"));
        ASSERT_NE(option, nullptr);
        option->click();
      }
      auto* pressed =
          prompt->findChild<ctrls::Button*>(QStringLiteral("prompt_button%1").arg(button));
      ASSERT_NE(pressed, nullptr);
      ++answered;
      QTest::mouseClick(pressed, Qt::LeftButton);
    });
  }
};

class MainPanelFeedsTest : public FeedPanelTest {
 protected:
  // The configuration is shared by the tests in the process, so the language is set again for each
  // one. Another test may have left it at Chinese or French, and the button texts, captions and
  // pictures checked here are the English ones.
  MainPanelFeedsTest() {
    appdata::RegisterDefaultSkinImages();
    jwbase::AppConfig().SetValue("main.Language", "EN-US");
  }
  // Looks through the current panel on each call. Tests that make several panels must not keep the
  // reference from one to the next.
  jwtalk::MainPanelFeeds& Feeds() { return panel->feeds(); }
  ctrls::TabsCtrl& Categories() { return Feeds().category_tabs(); }
};

TEST_F(MainPanelFeedsTest, CategoriesListTheirStoriesNewestFirstWithTheirCounts) {
  // The arguments are story id, author and time, and the key is built as author, id and kind:
  // story 1 by user 7 becomes "7_1_502".
  jwtalk::Feed older = Status(1, 7, 1000, "an older status");
  older.replycount = 3;
  older.likescount = 2;
  older.sharecount = 1;
  StoreRow(older);
  StoreRow(Status(2, 8, 2000, "the newest status"));
  // At time 1500 this would stand between the shared link at 1700 and the older status at 1000.
  // Being read already, it must be missing from the list.
  StoreRow(Status(3, 9, 1500, "a status already read"), /*unread=*/false);
  // Here the fourth argument is the number the category filters on and the fifth the kind that
  // ends the key: 7 puts the story under Photos, and 701 makes it "7_4_701".
  StoreRow(Story(4, 7, 1800, 7, 701, "a photo"));
  StoreRow(Story(5, 8, 1700, 1, 107, "a shared link"));
  MakePanel();

  FeedList* all = Feeds().feed_list(jwtalk::kAllFeeds);
  ASSERT_NE(all, nullptr) << "the first category opens with the panel";
  EXPECT_EQ(all->mode(), FeedList::kAllStories);
  EXPECT_EQ(Shown(all), (std::vector<std::string>{"8_2_502", "7_4_701", "8_5_107", "7_1_502"}))
      << "unread stories of every kind, newest first";
  EXPECT_EQ(Counts(all->FindItem("7_1_502")), "3/-/1") << "comments and shares; no like button";
  EXPECT_NE(dynamic_cast<jwtalk::FeedCtrl*>(all->FindItem("7_4_701")), nullptr)
      << "every story is a real story item";

  Categories().SetActiveTab(jwtalk::kPhotoFeeds);
  FeedList* photos = Feeds().feed_list(jwtalk::kPhotoFeeds);
  ASSERT_NE(photos, nullptr);
  // The filter holds only 7, so the shared link, stored with 1, stays out of Photos and turns up
  // under Share.
  EXPECT_EQ(photos->filter(), (std::set<int64_t>{7}));
  EXPECT_EQ(Shown(photos), std::vector<std::string>{"7_4_701"});
  Categories().SetActiveTab(jwtalk::kShareFeeds);
  EXPECT_EQ(Shown(Feeds().feed_list(jwtalk::kShareFeeds)), std::vector<std::string>{"8_5_107"});

  // Opening "Photos" again neither makes nor reloads a list.
  Categories().SetActiveTab(jwtalk::kPhotoFeeds);
  EXPECT_EQ(Feeds().feed_list(jwtalk::kPhotoFeeds), photos);
  EXPECT_EQ(photos->reload_count(), 1);
}

TEST_F(MainPanelFeedsTest, EmptyPicturesFollowTheLanguage) {
  struct Case {
    const char* language;
    std::vector<const char*> images;  // All, Photos, Share; empty: none set
  };
  const Case cases[] = {
      {"EN-US", {"all_empty_en", "pic_empty_en", "share_empty_en"}},
      {"ZH-CN", {"all_empty", "pic_empty", "share_empty"}},
      {"ZH-TW", {"all_empty_tw", "pic_empty_tw", "share_empty_tw"}},
      {"FR-FR", {}},
  };
  // Each round stores the language before making its panel, so the panel and its lists are built
  // under that language. The loop index doubles as the position in the picture names, which follow
  // the order of the tabs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    jwbase::AppConfig().SetValue("main.Language", c.language);
    MakePanel();
    for (int category = 0; category < 3; ++category) {
      // Opening the category comes first, since the list of a category other than the opening one
      // is made only when its tab is activated.
      Categories().SetActiveTab(category);
      const FeedList* list = Feeds().feed_list(category);
      ASSERT_NE(list, nullptr);
      if (c.images.empty()) {
        EXPECT_TRUE(list->empty_image.isNull());
        continue;
      }
      const QImage& expected = jwbase::GetSkinImage(c.images[static_cast<size_t>(category)]).image;
      // Without this check, two missing pictures would compare as equal and the test would pass
      // with nothing shown.
      ASSERT_FALSE(expected.isNull()) << c.images[static_cast<size_t>(category)];
      EXPECT_EQ(list->empty_image, expected);
    }
  }
}

TEST_F(MainPanelFeedsTest, TheSessionsSignalsKeepTheListCurrent) {
  StoreRow(Status(1, 7, 1000, "first"));
  StoreRow(Status(2, 8, 2000, "second"));
  MakePanel();
  FeedList* all = Feeds().feed_list(jwtalk::kAllFeeds);
  ASSERT_NE(all, nullptr);

  // A story of the same time as a shown one goes above it; one shown already changes nothing.
  jwtalk::Feed arrived = Status(3, 9, 2000, "arrived");
  // Sent twice on purpose. The first signal puts the story above the one with the same time, 2000;
  // the second finds its key in the list and must not add another row.
  session->SignalFeedAdded(arrived);
  session->SignalFeedAdded(arrived);
  EXPECT_EQ(Shown(all), (std::vector<std::string>{"9_3_502", "8_2_502", "7_1_502"}));

  // The key "unknown" belongs to no shown story and has to be passed over without disturbing the
  // rest.
  session->SignalReplyCountChanged({{"8_2_502", 12}, {"unknown", 4}});
  // The like count has no button to appear on, so the bar still reads "-" in the middle.
  session->SignalLikesCountChanged({{"8_2_502", 5}});
  EXPECT_EQ(Counts(all->FindItem("8_2_502")), "12/-/");

  // A story marked read leaves the list once the signal has returned.
  session->SignalFeedReadChanged("8_2_502");
  Settle();
  EXPECT_EQ(Shown(all), (std::vector<std::string>{"9_3_502", "7_1_502"}));
  EXPECT_EQ(all->GetCount(), 2);

  // All feeds read: the list reloads from the store, where nothing unread is left.
  session->MarkAllFeedsRead();
  EXPECT_TRUE(Shown(all).empty());
  EXPECT_TRUE(all->show_empty_picture());
  EXPECT_FALSE(all->empty_image.isNull());
}

TEST_F(MainPanelFeedsTest, ScrollingNearTheEndLoadsTheNextPage) {
  for (int i = 1; i <= 25; ++i) {
    // Times run from 1001 to 1025 along with the ids, so story 25 must come first and story 1
    // last.
    StoreRow(Status(i, 7, 1000 + i, "status " + std::to_string(i)));
  }
  MakePanel();
  Settle();
  FeedList* all = Feeds().feed_list(jwtalk::kAllFeeds);
  ASSERT_NE(all, nullptr);
  const size_t first = Shown(all).size();
  EXPECT_GE(first, static_cast<size_t>(FeedList::kPageSize));
  EXPECT_LT(first, 25U) << "more only near the end";
  EXPECT_EQ(Shown(all).front(), "7_25_502");
  // Each pass jumps to the end of what is loaded and waits for the list to become idle. The
  // maximum is read anew because the list grows with each page, and the limit of five passes ends
  // the loop if paging stops short of 25.
  for (int pass = 0; pass < 5 && Shown(all).size() < 25; ++pass) {
    all->scroll_bar().setValue(all->scroll_bar().maximum());
    (void)Shown(all);
  }
  EXPECT_EQ(Shown(all).size(), 25U);
  EXPECT_EQ(Shown(all).back(), "7_1_502");
}

TEST_F(MainPanelFeedsTest, TheForwardTabFollowsOneFriend) {
  StoreRow(Status(1, 42, 1000, "by Alexandra"));
  StoreRow(Status(2, 43, 1100, "by Bob"));
  StoreRow(Status(3, 42, 1200, "read, still hers"), /*unread=*/false);
  MakePanel();
  // Starts away from the feeds tab, so that the signal itself has to bring it forward.
  panel->main_tabs().SetActiveTab(jwtalk::kFriendsTab);

  session->SignalForwardToBuddy(42, "  Alexandra  ");
  EXPECT_EQ(Current(panel->main_tabs()), jwtalk::kFeedsTab);
  ASSERT_EQ(Categories().GetCount(), 4);
  EXPECT_EQ(Current(Categories()), jwtalk::kForwardFeeds);
  // The blanks around the name are trimmed before it is cut to five units, so "  Alexandra  "
  // becomes "Alexa". Index 3 is the fourth tab, behind the three fixed ones.
  EXPECT_EQ(Categories().GetTab(3)->text(), QStringLiteral("Alexa"));
  EXPECT_EQ(Feeds().forward_buddy(), 42);
  FeedList* forward = Feeds().feed_list(jwtalk::kForwardFeeds);
  ASSERT_NE(forward, nullptr);
  EXPECT_EQ(forward->mode(), FeedList::kStoriesOfActor);
  // This list goes by author and ignores the read mark: story 3 is read and still stands first,
  // because 1200 is later than 1000.
  EXPECT_EQ(Shown(forward), (std::vector<std::string>{"42_3_502", "42_1_502"}));
  EXPECT_EQ(Feeds().close_button().parentWidget(), Categories().GetTab(3));
  EXPECT_EQ(Feeds().close_button().text(), QStringLiteral("Close"));
  EXPECT_EQ(skin::GetSkinItemKey(&Feeds().clear_button()), "feed_clear_btn1");
  // Remembered so that the later check can show a real reload for the second friend, whatever
  // number of loads the first one took.
  const int loads = forward->reload_count();

  // The same friend again only switches to the tab.
  Categories().SetActiveTab(jwtalk::kPhotoFeeds);
  panel->main_tabs().SetActiveTab(jwtalk::kFriendsTab);
  session->SignalForwardToBuddy(42, "Alexandra");
  EXPECT_EQ(Categories().GetCount(), 4);
  EXPECT_EQ(Current(Categories()), jwtalk::kForwardFeeds);
  EXPECT_EQ(Current(panel->main_tabs()), jwtalk::kFeedsTab);

  // Another friend renames the tab and reloads its list.
  session->SignalForwardToBuddy(43, "Bob");
  EXPECT_EQ(Categories().GetCount(), 4);
  EXPECT_EQ(Categories().GetTab(3)->text(), QStringLiteral("Bob"));
  EXPECT_EQ(Feeds().feed_list(jwtalk::kForwardFeeds), forward);
  EXPECT_GT(forward->reload_count(), loads);
  EXPECT_EQ(Shown(forward), std::vector<std::string>{"43_2_502"});

  // Closed while current: back to "All"; the tab and its list go after the event.
  Feeds().close_button().click();
  EXPECT_EQ(Current(Categories()), jwtalk::kAllFeeds);
  EXPECT_EQ(Feeds().forward_buddy(), 0);
  // The close button sits on the tab being closed and is still handling its click when the
  // category changes. The tab is therefore removed later, and the count is only checked once
  // pending events have run.
  Settle();
  EXPECT_EQ(Categories().GetCount(), 3);
  EXPECT_EQ(Feeds().feed_list(jwtalk::kForwardFeeds), nullptr);
  EXPECT_EQ(Feeds().close_button().geometry(), QRect(0, 0, 0, 0));
  // Without the tab, closing it does nothing.
  Feeds().OnClearFeeds(3);
  EXPECT_EQ(Categories().GetCount(), 3);

  // Closed while "Photos" is current: "Photos" stays.
  session->SignalForwardToBuddy(42, "Alexandra");
  Categories().SetActiveTab(jwtalk::kPhotoFeeds);
  Feeds().OnClearFeeds(3);
  EXPECT_EQ(Current(Categories()), jwtalk::kPhotoFeeds);
  Settle();
  EXPECT_EQ(Categories().GetCount(), 3);
}

TEST_F(MainPanelFeedsTest, TheForwardLabelKeepsFiveUnitsWithoutSplittingAPair) {
  struct Case {
    const char* name;
    const char* label;
  };
  // Units are UTF-16 code units. A Chinese character here takes one and the emoji two, so "ab",
  // the emoji and "c" make exactly five, while "abcd" and the emoji would need six. The literal is
  // split before "cd" because the compiler would otherwise read those letters as more hex digits
  // of the escape.
  const Case cases[] = {
      {"  Alexandra  ", "Alexa"},
      {"Al ex", "Al ex"},
      {"Abcd efgh", "Abcd"},  // cut after the blank, trimmed again
      {"ab\xF0\x9F\x98\x80"
       "cd",
       "ab\xF0\x9F\x98\x80"
       "c"},
      {"abcd\xF0\x9F\x98\x80", "abcd"},  // the pair would need units five and six
      {"王小明同学们", "王小明同学"},
  };
  MakePanel();
  int64_t id = 100;
  for (const Case& c : cases) {
    // A new id each time makes every case another friend. With the same id the signal would only
    // switch to the tab and leave the old label.
    session->SignalForwardToBuddy(++id, c.name);
    EXPECT_EQ(Categories().GetTab(3)->text(), QString::fromUtf8(c.label)) << c.name;
  }
}

TEST_F(MainPanelFeedsTest, ClearingAllFeedsAsksUnlessTheUserSaidNotTo) {
  const std::string key = "main.clear-allfeed-noprompt";
  // Callers pass starting ids far enough apart, 1, 10 and 20, that the new rows never share a key
  // with those stored before.
  const auto store_two = [&](int64_t first) {
    StoreRow(Status(first, 7, 1000, "one"));
    StoreRow(Status(first + 1, 8, 1100, "two"));
  };
  store_two(1);
  MakePanel();
  FeedList* all = Feeds().feed_list(jwtalk::kAllFeeds);
  ASSERT_EQ(Shown(all).size(), 2U);
  PromptAnswer answer;

  // Stored "1": no question.
  jwbase::AppConfig().SetValue(key, "1");
  Feeds().OnClearFeeds(0);
  EXPECT_EQ(answer.answered, 0);
  EXPECT_TRUE(Shown(all).empty());

  // Cancel with the box ticked stores 0, which asks again.
  store_two(10);
  // Brings the rows just stored into the list, so that the count after cancelling shows stories
  // that were really there to lose.
  all->Reload();
  jwbase::AppConfig().SetValue(key, "0");
  // Cancel wins over the tick: the stories stay and the stored value remains "0", so a refusal is
  // never remembered as consent.
  answer = {.button = 2, .tick = true};
  answer.Arm();
  Feeds().OnClearFeeds(0);
  EXPECT_EQ(answer.answered, 1);
  EXPECT_EQ(answer.caption, QStringLiteral("Deleting Alert"));
  EXPECT_EQ(jwbase::AppConfig().GetString(key), "0");
  EXPECT_EQ(Shown(all).size(), 2U) << "cancelled";

  // OK with the box ticked clears, and the next clearing asks nothing.
  answer = {.button = 1, .tick = true};
  answer.Arm();
  Feeds().OnClearFeeds(0);
  EXPECT_EQ(answer.answered, 1);
  EXPECT_TRUE(Shown(all).empty());
  EXPECT_EQ(jwbase::AppConfig().GetString(key), "1");
  store_two(20);
  all->Reload();
  ASSERT_EQ(Shown(all).size(), 2U);
  // Sets the count back to 0, so the check below speaks only for the clearing that follows.
  answer = {};
  Feeds().OnClearFeeds(0);
  EXPECT_EQ(answer.answered, 0);
  EXPECT_TRUE(Shown(all).empty());
  // Removes the stored answer from the shared configuration, so that it cannot silence the prompt
  // in a later test.
  jwbase::AppConfig().RemoveBranch(key);
}

// Records the session's signals that the other clear commands raise.
struct ClearSignals : sigslot::has_slots<> {
  explicit ClearSignals(jwtalk::FeedSession& session) {
    session.SignalFocusChanged.connect(this, &ClearSignals::Focus);
    session.SignalAllNoticesRead.connect(this, &ClearSignals::Notices);
  }
  void Focus(const std::string& biz, bool on) {
    lines.push_back("focus " + biz + (on ? " on" : " off"));
  }
  void Notices() { lines.push_back("notices"); }
  std::vector<std::string> lines;
};

TEST_F(MainPanelFeedsTest, TheOtherClearCommandsRunTheirOperations) {
  StoreRow(Status(1, 7, 1000, "followed"));
  MakePanel();
  session->SetFocus("7_1_502", true);
  // Made after the focus has been set, so the "on" signal is not recorded and the clearing alone
  // accounts for the lines.
  ClearSignals signals(*session);
  jwbase::AppConfig().SetValue("main.clear-focusfeed-noprompt", "1");
  Feeds().OnClearFeeds(1);
  EXPECT_EQ(signals.lines, std::vector<std::string>{"focus 7_1_502 off"});
  EXPECT_FALSE(session->IsFocused("7_1_502"));
  signals.lines.clear();
  // Answered OK without the box: it runs and asks again next time.
  jwbase::AppConfig().RemoveBranch("main.clear-reply-noprompt");
  PromptAnswer answer{.button = 1};
  answer.Arm();
  Feeds().OnClearFeeds(2);
  EXPECT_EQ(answer.answered, 1);
  EXPECT_EQ(signals.lines, std::vector<std::string>{"notices"});
  EXPECT_FALSE(jwbase::AppConfig().Contains("main.clear-reply-noprompt"));
  jwbase::AppConfig().RemoveBranch("main.clear-focusfeed-noprompt");
}

TEST_F(MainPanelFeedsTest, TheTraySignalsShowTheFeeds) {
  MakePanel();
  // A category other than the first is chosen, so that staying on it and returning to "All" can be
  // told apart: the plain tray signal keeps it, the one with notices goes back to "All".
  Categories().SetActiveTab(jwtalk::kShareFeeds);
  panel->main_tabs().SetActiveTab(jwtalk::kFriendsTab);
  session->SignalTrayOpen();
  EXPECT_EQ(Current(panel->main_tabs()), jwtalk::kFeedsTab);
  EXPECT_EQ(Current(Categories()), jwtalk::kShareFeeds) << "nothing new: the category stays";
  panel->main_tabs().SetActiveTab(jwtalk::kApplicationsTab);
  session->SignalTrayOpenWithNotices();
  EXPECT_EQ(Current(panel->main_tabs()), jwtalk::kFeedsTab);
  EXPECT_EQ(Current(Categories()), jwtalk::kAllFeeds);
}

TEST_F(MainPanelFeedsTest, TheInitialCategoryAndTheSkipFlag) {
  struct Case {
    int skip, initial, current;
    bool all_list;
  };
  // An initial category of 2 opens Share and makes no list for "All". An index of 5 is out of
  // range, and with the skip flag the initial category is ignored; both leave tab 0 current with
  // no list made.
  const Case cases[] = {{0, 0, 0, true}, {0, 2, 2, false}, {0, 5, 0, false}, {1, 2, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.skip << "/" << c.initial);
    MakePanel(c.skip, c.initial);
    EXPECT_EQ(Current(Categories()), c.current);
    EXPECT_EQ(Feeds().feed_list(jwtalk::kAllFeeds) != nullptr, c.all_list);
    // The current category has a list if "All" was opened or another tab is current. For 0/5 both
    // are false, so tab 0 is current without a list.
    EXPECT_EQ(Feeds().feed_list(c.current) != nullptr, c.all_list || c.current != 0);
  }
}

TEST_F(MainPanelFeedsTest, CollapsingTheStripHidesItsRowAndShowsAll) {
  MakePanel();
  QWidget& page = *Categories().parentWidget();
  session->SignalForwardToBuddy(42, "Alexandra");  // expands the strip
  ASSERT_TRUE(Feeds().strip_expanded());
  EXPECT_EQ(Categories().geometry(), page.rect());
  PromptAnswer answer;
  // The first collapse shows a one-time notice that blocks until answered, so the answer is armed
  // before the click.
  answer.Arm();
  Feeds().extend_button().click();
  // Collapsing does not hide the tabs widget but moves it up by 31 pixels, which puts the strip's
  // row above the top edge of the page.
  EXPECT_EQ(Categories().y(), -31);
  EXPECT_EQ(Current(Categories()), jwtalk::kAllFeeds);
  EXPECT_EQ(skin::GetSkinItemKey(&Feeds().extend_button()), "extend_normal");
  EXPECT_EQ(answer.answered, 1) << "the first time only";
  EXPECT_TRUE(client.config.GetBool("main.tab_extend_notify"));
  Feeds().extend_button().click();
  EXPECT_EQ(Categories().geometry(), page.rect());
  // Leaves "All" while the strip is open, so that the next collapse has a category to return from.
  // No answer is armed for it, since the notice is already marked as shown.
  Categories().SetActiveTab(jwtalk::kPhotoFeeds);
  Feeds().extend_button().click();
  EXPECT_EQ(Current(Categories()), jwtalk::kAllFeeds);
  Settle();
  EXPECT_EQ(answer.answered, 1);
}

}  // namespace
}  // namespace mainwnd_test
