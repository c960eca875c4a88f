#pragma once

#include "notify/reminder_wnd.h"
#include "social/feed_session_host.h"

#include <string>

namespace jwtalk {

class Client;
class FeedStoryWindowManager;

// The Client as the feed session and its greeting window see it, and the maker of the session's
// windows: the notification centre, its pop-ups, the greeting, and the realtime poll. The
// session exists only inside an account session, so the contact model is there whenever the
// session asks for it. UI thread.
class ClientFeedHost final : public FeedSessionHost, public ReminderClient {
 public:
  explicit ClientFeedHost(Client& client) : client_(client) {}
  ~ClientFeedHost();

  [[nodiscard]] DataManager& GetDataManager() override;
  [[nodiscard]] TalkPump& GetTalkPump() override;
  [[nodiscard]] UserConfigManager& GetUserConfig() override;
  [[nodiscard]] std::string GetSelfUid() const override;
  [[nodiscard]] bool IsMainWindowShown() const override;
  [[nodiscard]] bool HasMainWindow() const override;
  void ShowMainWindow(int page) override;
  void OpenWebPage(const std::string& url) override;
  std::unique_ptr<FeedWndManager> CreateFeedWndManager(FeedSession& session) override;
  std::unique_ptr<ReminderWindow> CreateReminderWnd(FeedSession& session,
                                                    std::unique_ptr<Reminder> reminder) override;
  std::unique_ptr<NotificationWindow> CreateNotificationWnd(FeedSession& session) override;
  std::unique_ptr<FeedRealtimeUpdate> CreateRealtimeUpdate(FeedSession& session) override;
  std::unique_ptr<NotificationPopup> ShowNotificationPopup(const NotificationItem& item) override;

  // ReminderClient.
  [[nodiscard]] std::string MakeTicketRedirectUrl(const std::string& url) override;
  [[nodiscard]] std::string GetSelfDisplayName() override;

  // The story windows of the session it made; null before, or once the session is gone.
  [[nodiscard]] FeedStoryWindowManager* feed_windows() const { return feed_windows_; }

 private:
  Client& client_;
  FeedStoryWindowManager* feed_windows_ = nullptr;  // owned by the feed session
};

}  // namespace jwtalk
