#pragma once

#include "net/sigslot.h"
#include "social/notification_query.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {

class Feed;
class FeedSession;
class FqlRequest;
class NotificationPopup;

// Keeps what the user looks at close to the social network between the feed service's own
// deliveries: every 10 seconds it asks for the comment count of each story open in a feed window
// and for the notifications updated after the newest one seen. A changed count is announced;
// each new notification goes to the notification centre and, unless the user's settings
// suppress them, gets a pop-up, which this poller owns: the pop-ups close with the session.
// One request per story and one notification request run at a time. The feed session owns it.
// UI thread.
class FeedRealtimeUpdate : public sigslot::has_slots<> {
 public:
  static constexpr int kIntervalSeconds = 10;

  // One story shown in a feed window.
  struct WatchEntry {
    std::string biz;
    std::string postId;        // the story at the service: "<actor without sign>_<id>"
    int32_t lastPollTime = 0;  // Watch, then the start of each count request (seconds since 1970)
    int commentCount = 0;      // the last known count
    FqlRequest* pendingRequest = nullptr;  // the running count request; it frees itself
  };

  explicit FeedRealtimeUpdate(FeedSession* session);
  ~FeedRealtimeUpdate() override;
  FeedRealtimeUpdate(const FeedRealtimeUpdate&) = delete;
  FeedRealtimeUpdate& operator=(const FeedRealtimeUpdate&) = delete;

  // Polls every 10 s from now on; Stop ends it.
  void Start();
  void Stop();
  // A feed window shows `feed`; its count starts at the item's own. A second Watch of a story
  // adds a second entry.
  void Watch(const Feed& feed);
  // Forgets the first entry of `biz`; its running request delivers nothing.
  void Unwatch(std::string biz);
  void OnPollTimer();

  [[nodiscard]] const std::vector<WatchEntry>& GetWatched() const { return watched; }
  // Whether a notification request is running.
  [[nodiscard]] bool IsPollingNotifications() const { return notification_request_ != nullptr; }
  [[nodiscard]] size_t popup_count() const { return popups_.size(); }

  // (biz, the entry's lastPollTime) of a story whose count changed; then (biz, count).
  sigslot::signal2<const std::string&, int> SignalNewComments;
  sigslot::signal2<const std::string&, int> SignalCommentCount;
  // A polled notification got no pop-up: blocking or quiet mode is on. Once per reply.
  sigslot::signal0<> SignalNotificationSuppressed;

 private:
  void PollCommentCount(WatchEntry& entry);
  void OnCommentCountReply(const FqlRequest& request, int status, const std::string& body);
  void PollNotifications(uint32_t since);
  void OnNotificationsReply(int status, const std::string& body);
  // Whether the user's settings keep pop-ups of polled notifications away.
  [[nodiscard]] bool ArePopupsSuppressed();
  void ShowPopup(const NotificationItem& item);
  // A pop-up closed from inside its own callback: it goes once that has returned.
  void ReleasePopup(const NotificationPopup* popup);
  [[nodiscard]] int32_t NowSeconds() const;

  FeedSession* session;             // the owner
  std::vector<WatchEntry> watched;  // in the order of the Watch calls
  int intervalSeconds = kIntervalSeconds;
  FqlRequest* notification_request_ = nullptr;  // it frees itself
  std::vector<std::unique_ptr<NotificationPopup>> popups_;
  std::vector<std::unique_ptr<NotificationPopup>> closed_popups_;
};

}  // namespace jwtalk
