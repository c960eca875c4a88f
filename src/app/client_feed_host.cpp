/*
 * Serves the feed session with what it needs from the Client and builds the windows it shows.
 * Lookups and page opening are forwarded, whereas the Create methods return a unique_ptr and so
 * pass ownership to the caller. CreateFeedWndManager has two side effects besides its result: it
 * registers a maker that picks a window class by story type, and it notes the new manager for
 * feed_windows(), which ClientFeedViewsClient reads.
 */
#include "app/client_feed_host.h"

#include "app/client.h"
#include "feed/feed_story_window_manager.h"
#include "notify/notification_pop_wnd.h"
#include "notify/notification_wnd.h"
#include "photo/blog_feed_window.h"
#include "photo/pic_video_feed_window.h"
#include "social/feed_realtime_update.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"

#include <cassert>

namespace jwtalk {

// The interface promises a reference, so a contact model must exist before the call; the assert
// checks this only in builds without NDEBUG.
DataManager& ClientFeedHost::GetDataManager() {
  assert(client_.GetDataManager() != nullptr);
  return *client_.GetDataManager();
}

TalkPump& ClientFeedHost::GetTalkPump() { return *client_.GetTalkPump(); }

UserConfigManager& ClientFeedHost::GetUserConfig() { return client_.GetUserConfig(); }

std::string ClientFeedHost::GetSelfUid() const { return client_.GetSelfUid(); }

bool ClientFeedHost::IsMainWindowShown() const {
  return client_.GetMainWindow() != nullptr && client_.GetMainWindow()->IsShown();
}

bool ClientFeedHost::HasMainWindow() const { return client_.HasMainWindow(); }

void ClientFeedHost::ShowMainWindow(int page) { client_.ShowMainWindow(page); }

void ClientFeedHost::OpenWebPage(const std::string& url) { client_.OpenWebPage(url); }

// The registered maker holds a reference to the Client, so it is replaced with null here instead
// of staying in place after the host is gone.
ClientFeedHost::~ClientFeedHost() { RegisterStoryWindowMaker(nullptr); }

std::unique_ptr<FeedWndManager> ClientFeedHost::CreateFeedWndManager(FeedSession& session) {
  // Photo, video and note stories open in windows of the media layer, photos with this
  // client's viewer.
  RegisterStoryWindowMaker(
      [&client = client_](const Feed& story,
                          FeedSession* story_session) -> std::unique_ptr<FeedStoryWindow> {
        if (IsPictureStory(story.stype)) {
          return std::make_unique<PicFeedWindow>(story, story_session, &client.GetImageViewer());
        }
        if (IsVideoStory(story.stype)) {
          return std::make_unique<VideoFeedWindow>(story, story_session);
        }
        if (story.stype == 601) {
          return std::make_unique<BlogFeedWindow>(story, story_session);
        }
        if (story.stype == 102) {
          return std::make_unique<SharedNoteFeedWindow>(story, story_session);
        }
        // A story type without a branch above gets no window, so a new type has to be added here
        // to open one.
        return nullptr;
      });
  auto manager = std::make_unique<FeedStoryWindowManager>(&session);
  // Keeps the concrete type, which the returned base pointer hides. This pointer does not own the
  // manager; the caller does.
  feed_windows_ = manager.get();
  return manager;
}

std::unique_ptr<NotificationWindow> ClientFeedHost::CreateNotificationWnd(
    FeedSession& /*session*/) {
  return std::make_unique<NotificationWnd>();
}

std::unique_ptr<FeedRealtimeUpdate> ClientFeedHost::CreateRealtimeUpdate(FeedSession& session) {
  return std::make_unique<FeedRealtimeUpdate>(&session);
}

std::unique_ptr<NotificationPopup> ClientFeedHost::ShowNotificationPopup(
    const NotificationItem& item) {
  auto popup = std::make_unique<NotificationPopWnd>(item);
  // Already open when it is returned. The caller must keep the result, as dropping the unique_ptr
  // destroys the pop-up.
  popup->Open();
  return popup;
}

std::unique_ptr<ReminderWindow> ClientFeedHost::CreateReminderWnd(
    FeedSession& /*session*/, std::unique_ptr<Reminder> reminder) {
  return std::make_unique<ReminderWnd>(*this, std::move(reminder));
}

std::string ClientFeedHost::MakeTicketRedirectUrl(const std::string& url) {
  return client_.MakeTicketRedirectUrl(url);
}

std::string ClientFeedHost::GetSelfDisplayName() {
  // Without a contact model or an own record the name is empty, so unlike GetDataManager() this
  // can be called with no account.
  const Buddy* self =
      client_.GetDataManager() != nullptr ? client_.GetDataManager()->GetSelf() : nullptr;
  return self != nullptr ? self->GetDisplayName() : std::string();
}

}  // namespace jwtalk
