// The signed-in main window as the user meets it, on an X server of its own with the built-in
// skin: the demo account of the local service signs on, its feed request brings the demo
// stories into the feeds tab with all their pictures and the friends' activities with their
// texts, the own picture comes from the social profile, the unseen notifications turn the
// notification button red, a friend's status is forwarded with a friend mentioned from the
// forward window's popup, the own status is changed under the name and the publish panel posts
// to the own feed. Pictures in English and Chinese.
#include "app/client.h"
#include "app/feed_session_adapter.h"
#include "app/main_window_link.h"
#include "app_test_support.h"
#include "appdata/translation_catalogue.h"
#include "base/secret_string.h"
#include "client_test_support.h"
#include "contacts/at_search.h"
#include "contacts/buddy_item.h"
#include "contacts/buddy_row_ctrls.h"
#include "contacts/buddy_tree.h"
#include "ctrls/async_head.h"
#include "ctrls/async_image.h"
#include "ctrls/ctrl_frame.h"
#include "feed/feed_ctrl_base.h"
#include "feed/feed_info_panel.h"
#include "feed/feed_list.h"
#include "feed/table_ctrl.h"
#include "local_service_client.h"
#include "mainwnd/forward_status_wnd.h"
#include "mainwnd/friend_at_wnd.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/main_window.h"
#include "mainwnd/status_wnd_mgr.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "storage/message.h"
#include "support/local_service.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/whole_text.h"

#include <QApplication>
#include <QDateTime>
#include <QScreen>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

void Settle() {
  testing_support::WaitUntilProcessingEvents([] { return false; }, 700ms);
}

// One sign-on of the demo account with the real main window; `language` as "main.Language".
void SignOnAndShoot(const char* language, int code, const std::string& suffix) {
  testing_support::TempDir dir;
  LocalService service(dir.path() / "service", {.peers = false});
  ASSERT_TRUE(service.Start()) << "the local service did not start:\n" << service.ReadOutput();
  const LocalServiceClientSetup setup(service, dir.path() / "home", language, code);
  const StoryFilesSetup story_files;
  ASSERT_TRUE(story_files.ok());

  const std::string token = LoadDemoSocialProfile(service);
  ASSERT_FALSE(token.empty());

  FakeScheduler* clock = nullptr;
  {
    ClientParts parts = LocalServiceClientParts(clock);
    parts.feed_session = MakeFeedSession;
    AddMainWindow(parts);
    Client client(std::move(parts));
    client.Start(false, false, "");
    client.ShowMainWindow();
    const std::string uid = LocalService::kDemoNode;  // the chat node of the demo account
    client.SetAccessToken(jwbase::SecretString(token));
    ASSERT_TRUE(client.CheckStart(uid));
    auto* window = dynamic_cast<MainWindow*>(client.GetMainWindow()->Widget());
    ASSERT_NE(window, nullptr);
    auto* panel = dynamic_cast<MainPanel*>(window->content());
    ASSERT_NE(panel, nullptr) << "the main panel comes with the start of the log-in";

    ASSERT_TRUE(LogInDemoAccount(client, *clock));
    // A message queued for a conversation that is not open marks the friends tab at once, and
    // the mark goes with the queue.
    const auto friends_icon = [&] { return panel->main_tabs().GetTab(kFriendsTab)->image(); };
    client.QueuePendingMessage("100001", Message());
    EXPECT_EQ(friends_icon(), jwbase::GetSkinImage("tabico_friends_msg1").image);
    client.DropPendingMessages("100001");
    EXPECT_EQ(friends_icon(), jwbase::GetSkinImage("tabico_friends1").image);
    // Once the blocked list is in, the friends' statuses of the social network arrive as
    // presences of the web client.
    EXPECT_TRUE(WaitFor([&] {
      for (const Buddy* buddy : client.GetDataManager()->GetBuddies()) {
        for (const auto& [resource, entry] : buddy->resources) {
          if (entry.status.client_version == "webpager") {
            return true;
          }
        }
      }
      return false;
    })) << "no friend's status from the social network";
    EXPECT_EQ(client.GetOrganization(), nullptr) << "no directory configured";
    EXPECT_EQ(panel->main_tabs().GetCount(), 3) << "and no organization tab";
    ASSERT_TRUE(WaitFor([&] { return clock->Has(Client::kFeedQueryTimer); }));
    clock->Fire(Client::kFeedQueryTimer);

    // The stories reach the feed database; the "All" list shows what the session's page of
    // unread stories holds (checked again after its ten-second refresh).
    FeedList* all = panel->feeds().feed_list(kAllFeeds);
    ASSERT_NE(all, nullptr);
    const auto stored_stories = [&] {
      const auto db = client.GetDataManager()->OpenFeedDb();
      SQLite::Statement query(*db, "SELECT count(*) FROM feed WHERE id > 0");
      return query.executeStep() ? query.getColumn(0).getInt() : 0;
    };
    ASSERT_TRUE(WaitFor([&] { return stored_stories() > 0; }));
    testing_support::WaitUntilProcessingEvents([] { return false; }, 11s);
    const std::string unread = "unread = 1";
    const std::vector<Feed> page = client.GetFeedSession()->Session()->QueryFeedsByType(
        {}, static_cast<int64_t>(QDateTime::currentSecsSinceEpoch()), FeedList::kPageSize, &unread);
    EXPECT_EQ(page.size(), static_cast<size_t>(FeedList::kPageSize)) << "the demo stories";
    // The list holds the session's first page (and may have taken stories that arrived while
    // it was open), each a story item with its bar; the loading row went with the first batch.
    ASSERT_TRUE(WaitFor([&] { return all->idle(); }));
    EXPECT_EQ(ctrls::FrameCount(*all), 1) << "only the scroll-to-top strip is left";
    const auto items = all->Items();
    ASSERT_GE(items.size(), page.size());
    for (const Feed& story : page) {
      const auto item = std::find_if(items.begin(), items.end(),
                                     [&](const auto* i) { return i->feed().biz == story.biz; });
      ASSERT_NE(item, items.end()) << story.biz;
      ASSERT_NE((*item)->info_panel(), nullptr) << story.biz;
      EXPECT_NE((*item)->info_panel()->share_button(), nullptr) << story.biz;
    }
    MainPanelSelf& self = panel->self_area();
    ASSERT_TRUE(WaitFor([&] { return !self.head_pending(); }));
    EXPECT_FALSE(client.own_head_image().isNull()) << "the own picture from the profile";
    EXPECT_TRUE(WaitFor(
        [&] { return skin::GetSkinItemKey(&self.notify_button()) == "main_notify_red_btn"; }));
    // The actors' pictures of the stories on view come from the service: none stays waiting.
    const auto waiting_heads = [&] {
      std::string waiting;
      for (const FeedCtrlBase* item : all->Items()) {
        const AsyncHeadCtrl* head = item->head();
        if (head != nullptr && !head->visibleRegion().isEmpty() && head->GetImage().isNull()) {
          waiting += " " + head->key();
        }
      }
      return waiting;
    };
    EXPECT_TRUE(WaitFor([&] { return waiting_heads().empty(); }))
        << "still waiting for the pictures of" << waiting_heads();
    Settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(*window, "mainpanel_feeds_" + suffix));
    // Every picture of the page's stories comes from the service once its story is on view:
    // none stays empty.
    const auto pictures_of = [](FeedCtrlBase& item) {
      // The picture control has no meta-object of its own: findChildren would match any widget.
      std::vector<const ctrls::AsyncImageCtrl*> pictures;
      for (const QWidget* child : item.content().findChildren<QWidget*>()) {
        if (const auto* picture = dynamic_cast<const ctrls::AsyncImageCtrl*>(child)) {
          pictures.push_back(picture);
        }
      }
      return pictures;
    };
    // Scrolled as by the user's scroll bar: a scroll of the program's own keeps the list's anchor.
    const auto scroll_to = [&](FeedCtrlBase* item) {
      all->scroll_bar().setValue(all->GetTop(all->Find(item)));
    };
    size_t pictures = 0;
    FeedCtrlBase* most_pictures = items.front();
    for (FeedCtrlBase* item : items) {
      scroll_to(item);
      pictures += pictures_of(*item).size();
      const auto all_shown = [&] {
        const auto shown = pictures_of(*item);
        return std::none_of(shown.begin(), shown.end(),
                            [](const auto* picture) { return picture->GetImage().isNull(); });
      };
      EXPECT_TRUE(WaitFor(all_shown)) << item->feed().biz << ": a picture stays empty";
      if (pictures_of(*item).size() > pictures_of(*most_pictures).size()) {
        most_pictures = item;
      }
    }
    EXPECT_GE(pictures, 5U) << "the first ten stories: a photo, three photos, a shared photo";
    scroll_to(most_pictures);
    Settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(*window, "mainpanel_feeds_photos_" + suffix));

    // The friends' activities, further down as the user scrolls (the list fills near its end):
    // each shows who did what, and what it is about.
    const auto activities = [&] {
      std::map<int, FeedCtrlBase*> by_kind;
      for (FeedCtrlBase* item : all->Items()) {
        if (item->feed().type == 2) {
          by_kind.try_emplace(item->feed().stype, item);
        }
      }
      return by_kind;
    };
    for (int page = 0; page < 5 && activities().size() < 6; ++page) {
      all->scroll_bar().setValue(all->scroll_bar().maximum());
      ASSERT_TRUE(WaitFor([&] { return all->idle(); }));
    }
    ASSERT_EQ(activities().size(), 6U) << "the demo set has each of the six friend activities";
    for (const auto& [stype, item] : activities()) {
      SCOPED_TRACE(item->feed().biz);
      scroll_to(item);
      Feed story = item->feed();
      ASSERT_TRUE(story.ParseContent());
      QString text;
      for (int cell = 0; cell < item->content().GetCellCount(); ++cell) {
        text += item->content().GetCell(cell)->document()->toPlainText();
      }
      EXPECT_FALSE(story.title.empty());
      EXPECT_TRUE(text.contains(QString::fromStdString(story.actorname))) << text.toStdString();
      EXPECT_TRUE(text.contains(QString::fromStdString(story.title))) << text.toStdString();
    }
    scroll_to(activities().at(206));
    Settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(*window, "mainpanel_feeds_activity_" + suffix));
    scroll_to(items.front());

    // The friends tab with the demo's names and statuses, every group open: a status too long
    // for its row ends in an ellipsis at the row's edge.
    panel->main_tabs().SetActiveTab(kFriendsTab);
    contacts::BuddyTree* tree = panel->category_tree(kMyFriends);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(WaitFor([&] { return tree->GetLineCount() > 1; }));
    for (int line = tree->GetLineCount() - 1; line > 0; --line) tree->Open(tree->GetLineNode(line));
    Settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(*window, "mainpanel_demo_friends_" + suffix));
    int statuses = 0;
    for (int line = 1; line < tree->GetLineCount(); ++line) {
      auto* row = dynamic_cast<contacts::BuddyItem*>(tree->GetItem(tree->GetLineNode(line)));
      if (row == nullptr) continue;
      tree->SetCursor(tree->GetLineNode(line));  // scrolled into sight
      testing_support::WaitUntilProcessingEvents([] { return false; }, 50ms);
      if (row->rich_status() == nullptr || !row->rich_status()->isVisible()) continue;
      ++statuses;
      EXPECT_TRUE(testing_support::ShowsItsWholeText(*row->rich_status()));
    }
    EXPECT_GT(statuses, 0) << "the demo friends have statuses";
    panel->main_tabs().SetActiveTab(kFeedsTab);

    // A status story's forward button opens the forward window with the prefill. A word and a
    // friend picked from the "@an" popup go in front; the publish sends the status once through
    // status.set as a forward of that status, and what was written in front as a comment on
    // it over the chat connection; the own status follows.
    const auto forward_item = std::find_if(items.begin(), items.end(), [](const auto* i) {
      return i->info_panel() != nullptr && i->info_panel()->forward_button() != nullptr;
    });
    ASSERT_NE(forward_item, items.end()) << "no forwarded status among the demo stories";
    (*forward_item)->info_panel()->forward_button()->click();
    RepubStatusWnd* forward = StatusWndMgr::Instance().window();
    ASSERT_NE(forward, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(forward));
    const ForwardedStatus status = forward->forwarded();
    EXPECT_GT(status.status_id, 0) << "the story names its status";
    EXPECT_GT(status.author_id, 0) << "by the service's id of its author";
    const std::string prefill = forward->prefill();
    EXPECT_TRUE(prefill.starts_with(appdata::Translate("Transfer from") +
                                    (*forward_item)->feed().actorname))
        << prefill;
    Settle();  // the mention control's friend tree fills
    const std::string word = suffix == "en" ? "Agreed! " : "同意！";
    forward->editor().insertPlainText(QString::fromStdString(word));
    QTest::keyClicks(&forward->editor(), QStringLiteral("@an"));
    contacts::AtSearchTree& list = forward->mentions().popup().tree();
    // Found, and placed above the "@" (a refill parks the popup until the next tick).
    ASSERT_TRUE(WaitFor([&] {
      return forward->mentions().IsPopupOpen() && !list.rows.empty() && list.isVisible() &&
             forward->mentions().popup().y() > 0;
    })) << "no friend found for \"@an\"";
    ASSERT_TRUE(testing_support::SavePng(
        forward->screen()->grabWindow(0).toImage().copy(
            forward->geometry().united(forward->mentions().popup().geometry())),
        "client_forward_mention_" + suffix));
    const contacts::AtBuddyItem* picked = list.GetItemAtLine(1);
    ASSERT_NE(picked, nullptr);
    const std::string mention =
        "@" + picked->GetBuddy()->GetDisplayName() + "(" + picked->GetBuddy()->jid.node() + ") ";
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.GetLineRect(1).center());
    EXPECT_FALSE(forward->mentions().IsPopupOpen());
    ASSERT_EQ(forward->editor().toPlainText().toStdString(), word + mention + prefill);
    Settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(*forward, "client_forward_" + suffix));
    forward->publish_button().click();

    const kerv::WebRequestLog log(service);
    const auto forwards = [&] {
      std::vector<Json::Value> forms;
      for (const Json::Value& call : log.Requests("/restserver.do")) {
        if (call["form"]["method"].asString() == "status.set") {
          forms.push_back(call["form"]);
        }
      }
      return forms;
    };
    ASSERT_TRUE(WaitFor([&] { return !forwards().empty(); }))
        << "the forward did not reach the service";
    EXPECT_TRUE(WaitFor([&] {
      return client.GetDataManager()->GetSelf()->status == word + mention + prefill;
    })) << "the own status follows the forward";
    const std::vector<Json::Value> sent = forwards();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0]["status"].asString(), word + mention + prefill);
    EXPECT_EQ(sent[0]["forward_id"].asString(), std::to_string(status.status_id));
    EXPECT_EQ(sent[0]["forward_owner"].asString(), std::to_string(status.author_id));
    const auto commented = [&] {
      std::ifstream in(service.state() / "prosody" / "feed-requests.log");
      const std::string logged{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
      return logged.find("<resid>" + std::to_string(status.status_id) + "</resid><ownerid>-" +
                         std::to_string(status.author_id) + "</ownerid><replyid>0</replyid>" +
                         "<content>" + word + mention + "</content>") != std::string::npos;
    };
    EXPECT_TRUE(WaitFor(commented)) << "no comment on the forwarded status";
    window->activateWindow();

    // A friend's own stories in the forward tab.
    client.GetFeedSession()->ShowUserFeeds(-100001, "  Alexandra Wu  ");
    Settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(*window, "mainpanel_forward_" + suffix));

    // The own status under the name, changed there (ClientTest follows the presence out).
    self.OpenStatusEditor();
    self.status_editor().editor().setPlainText("Back on Monday");
    QTest::keyClick(&self.status_editor().editor(), Qt::Key_Return);
    EXPECT_EQ(self.status_view().document()->toPlainText(), QStringLiteral("Back on Monday"));
    EXPECT_EQ(client.GetDataManager()->GetSelf()->status, "Back on Monday");
    Settle();
    EXPECT_EQ(self.status_view().document()->toPlainText(), QStringLiteral("Back on Monday"))
        << "the own record's later changes keep the new status";
    ASSERT_TRUE(testing_support::SaveWindowPng(*window, "mainpanel_signature_" + suffix));

    // The publish panel posts to the own feed on the Client's workers.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    panel->ShowPubStatusPanel();
    panel->pub_status_panel().edit().setPlainText("Posted from the main panel");
    panel->pub_status_panel().post_button().click();
    const auto posted = [&] {
      std::ifstream log(service.state() / "web-requests.jsonl");
      for (std::string line; std::getline(log, line);) {
        if (line.find("\"path\": \"/" + std::to_string(LocalService::kDemoUid) + "/feed\"") !=
                std::string::npos &&
            line.find("Posted from the main panel") != std::string::npos) {
          return true;
        }
      }
      return false;
    };
    EXPECT_TRUE(WaitFor(posted)) << "the post did not reach the service";
    window->hide();
  }
}

TEST(ClientMainPanelScreens, FeedsTabOfTheDemoAccount) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  EnsureTestApplication();
  SignOnAndShoot("EN-US", appdata::kLangEnUs, "en");
  SignOnAndShoot("ZH-CN", appdata::kLangZhCnUtf8, "zh_cn");
}

}  // namespace
}  // namespace jwtalk
