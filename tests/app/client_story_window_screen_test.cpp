// A story opened from the signed-in main window kept on top, as the user meets it on an X server
// with a window manager and the built-in skin: the story window and its share dialog come above
// the main window, and the emoticon picker that opens on the comment box's first focus stays
// over its input, inside the window, once the service's comments have grown the window.
// Pictures in English.
#include "app/client.h"
#include "app/feed_session_adapter.h"
#include "app/main_window_link.h"
#include "app/template_registration.h"
#include "app_test_support.h"
#include "client_test_support.h"
#include "config/user_config_manager.h"
#include "feed/feed_ctrl_base.h"
#include "feed/feed_reply_edit_panel.h"
#include "feed/feed_reply_list.h"
#include "feed/feed_share_window.h"
#include "feed/feed_story_window.h"
#include "feed/feed_views_client.h"
#include "local_service_client.h"
#include "notify/face_select_with_reply_sig.h"
#include "social/feed_session.h"
#include "support/local_service.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDateTime>
#include <QScreen>
#include <QWindow>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

void Settle() {
  (void)testing_support::WaitUntilProcessingEvents([] { return false; }, 800ms);
}

bool Exposed(const QWidget& window) {
  return window.windowHandle() != nullptr && window.windowHandle()->isExposed();
}

std::string Describe(const QRect& rect) {
  return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
         std::to_string(rect.width()) + "x" + std::to_string(rect.height());
}

// The service's posts with two comments or more ("actor_story").
std::set<std::string> PostsWithComments(const LocalService& service) {
  SQLite::Database db((service.state() / "data.sqlite3").string(), SQLite::OPEN_READONLY);
  SQLite::Statement query(db, "SELECT post_id FROM comments GROUP BY post_id HAVING count(*) >= 2");
  std::set<std::string> posts;
  while (query.executeStep()) {
    posts.insert(query.getColumn(0).getString());
  }
  return posts;
}

TEST(ClientStoryWindowScreens, AStoryOpenedFromTheTopMostMainWindowComesAboveIt) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  EnsureTestApplication();
  ASSERT_TRUE(RegisterTemplateModifiers());  // as start-up registers them
  testing_support::TempDir dir;
  LocalService service(dir.path() / "service", {.peers = false});
  ASSERT_TRUE(service.Start()) << "the local service did not start:\n" << service.ReadOutput();
  const LocalServiceClientSetup setup(service, dir.path() / "home", "EN-US", appdata::kLangEnUs);
  const StoryFilesSetup story_files;
  ASSERT_TRUE(story_files.ok());
  const std::string token = LoadDemoSocialProfile(service);
  ASSERT_FALSE(token.empty());

  FakeScheduler* clock = nullptr;
  ClientParts parts = LocalServiceClientParts(clock);
  parts.feed_session = MakeFeedSession;
  AddMainWindow(parts);
  Client client(std::move(parts));
  client.Start(false, false, "");
  client.ShowMainWindow();
  const std::string uid = LocalService::kDemoNode;
  client.SetAccessToken(jwbase::SecretString(token));
  ASSERT_TRUE(client.CheckStart(uid));
  ASSERT_TRUE(LogInDemoAccount(client, *clock));
  ASSERT_TRUE(WaitFor([&] { return clock->Has(Client::kFeedQueryTimer); }));
  clock->Fire(Client::kFeedQueryTimer);

  // The user keeps the main window on top and works in it.
  ASSERT_TRUE(client.GetUserConfig().SetUserValue("main.top-most", true));
  QWidget* main_window = client.GetTopWindow();
  ASSERT_NE(main_window, nullptr);
  main_window->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == main_window; }));

  // A story with comments opens as the feeds tab opens it.
  FeedSession* session = client.GetFeedSession()->Session();
  Feed story;
  const std::set<std::string> commented = PostsWithComments(service);
  ASSERT_TRUE(WaitFor([&] {
    for (const Feed& stored : session->QueryFeedsByType(
             {}, static_cast<int64_t>(QDateTime::currentSecsSinceEpoch()), 50, nullptr)) {
      if (commented.contains(std::to_string(std::abs(stored.actor)) + "_" +
                             std::to_string(stored.id))) {
        story = stored;
        return true;
      }
    }
    return false;
  })) << "no story with comments";
  ASSERT_TRUE(session->ShowFeed(story));
  FeedViewsClient* views = GetFeedViewsClient(session);
  ASSERT_NE(views, nullptr);
  ASSERT_TRUE(WaitFor([&] { return session->FindFeedWindow(story.biz); }));
  FeedStoryWindow* window = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* found = dynamic_cast<FeedStoryWindow*>(top); found != nullptr && found->isVisible()) {
      window = found;
    }
  }
  ASSERT_NE(window, nullptr);
  FeedReplyEdit& edit = window->reply_panel().edit();
  ASSERT_TRUE(WaitFor([&] {
    return window->story_ctrl().reply_list()->row_count() > 0 && edit.face_select() != nullptr &&
           edit.face_select()->isVisible();
  })) << "the service's comments and the picker of the box's first focus";
  const auto on_screen = [](const QWidget& control) {
    return QRect(control.mapToGlobal(QPoint(0, 0)), control.size());
  };
  // The window settles to its comments; the picker follows the input, over it and inside the
  // window, leaving the input and the button free.
  const auto over_the_input = [&] {
    if (edit.face_select() == nullptr) return false;
    const QRect picker = edit.face_select()->geometry();
    return picker.bottom() < on_screen(edit).top() &&
           !picker.intersects(on_screen(window->reply_panel().button())) &&
           window->geometry().contains(picker);
  };
  EXPECT_TRUE(WaitFor(over_the_input))
      << "the picker " << Describe(edit.face_select()->geometry()) << " is not over the input "
      << Describe(on_screen(edit)) << " inside the window " << Describe(window->geometry());
  Settle();
  EXPECT_TRUE(over_the_input());
  ASSERT_TRUE(testing_support::SavePng(main_window->screen()->grabWindow(0).toImage(),
                                       "client_story_over_top_most_main_window"));
  // The window without its own picker over it: the main window does not cover it.
  edit.CloseFaceSelect();
  Settle();
  EXPECT_GT(testing_support::ShareOnView(*window), 0.9) << "the main window covers the story";

  // Its share dialog comes above both.
  window->story_ctrl().OpenShareWindow();
  FeedShareWindow* dialog = views->ShareWindows()->Find(story.biz);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitFor([&] { return Exposed(*dialog); }));
  Settle();
  ASSERT_TRUE(testing_support::SavePng(main_window->screen()->grabWindow(0).toImage(),
                                       "client_share_dialog_over_top_most_main_window"));
  dialog->reply_panel().edit().CloseFaceSelect();  // its own, over its input
  Settle();
  EXPECT_GT(testing_support::ShareOnView(*dialog), 0.9) << "the share dialog is covered";
  views->ShareWindows()->CloseShareWindow(story.biz);
  ASSERT_TRUE(client.Logout());
  ASSERT_TRUE(WaitFor([&] { return client.GetDataManager() == nullptr; }));
}

}  // namespace
}  // namespace jwtalk
