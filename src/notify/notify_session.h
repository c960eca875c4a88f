#pragma once

#include "net/sigslot.h"
#include "notify/notify_data.h"
#include "notify/notify_feed_source.h"
#include "social/feed.h"
#include "talk/pump_payloads.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace jwtalk {

class FeedSession;
class FeedSessionSource;
class NotifyClient;
class NotifyHost;
class TalkPump;

// The router of every notification record: decides whether the user blocked it, parks it
// while it is not ready, queues it and shows it in one of two toast hosts made on demand (the
// chat host for chat messages, the notification host for the rest). Owns every record handed
// to it. Turns new feed items and application notices into records, keeps the content
// controls of feed records alive between pages and, in quiet mode, sums up in a tray balloon
// what arrived. UI thread.
class NotifySession : public sigslot::has_slots<> {
 public:
  // Makes a host that reads the queue of its kind (`chat` or not) and calls `on_closed` from
  // its close. Null when it cannot be made.
  using HostFactory = std::function<std::unique_ptr<NotifyHost>(NotifySession& session, bool chat,
                                                                std::function<void()> on_closed)>;

  NotifySession(NotifyClient* client, HostFactory hosts);
  ~NotifySession() override;
  NotifySession(const NotifySession&) = delete;
  NotifySession& operator=(const NotifySession&) = delete;

  // Application notices arrive through the pump.
  void ConnectPump(TalkPump& pump);
  // New items and the feed windows; null until the feed session exists.
  void SetFeedSource(NotifyFeedSource* feeds) { feeds_ = feeds; }
  // The account's feed session as the source (null: none); its toasts' controls come from
  // `make_ctrl`.
  void ConnectFeedSession(FeedSession* feeds, FeedToastFactory make_ctrl);
  // Whether the screen saver runs (nothing new opens while it does); the system's by default.
  void SetScreenSaverProbe(std::function<bool()> probe) { screen_saver_ = std::move(probe); }
  // Plays a feed item's sound; the system's player by default.
  void SetSoundPlayer(std::function<void(const std::string&)> play) { play_ = std::move(play); }

  void AddNotify(NotifyData* record);
  void AddChatNotify(NotifyData* record);
  // Takes a queued record out and deletes it; nothing for a record that is not queued.
  void RemoveNotify(NotifyData* record);
  void RemoveChatNotify(NotifyData* record);
  void CloseHosts();

  void OnFeed(const Feed& feed);
  void OnAppNotify(const AppNotify& notice);

  // The cached control of a feed item, made on first use; a Feed2Notify holds its key from
  // construction to destruction, and the control goes with the last holder.
  [[nodiscard]] FeedToastCtrl* GetFeedNotifyCtrl(const Feed& feed);
  void HoldFeedNotifyCtrl(const Feed& feed);
  void ReleaseFeedNotifyCtrl(const Feed& feed);
  void OnReplyCountChanged(const std::string& biz, int count);
  void OnLikesCountChanged(const std::string& biz, int count);
  void OnShareCountChanged(const std::string& biz, int count);
  void OnStarredChanged(const std::string& biz, bool starred);
  void OnLikedChanged(const std::string& biz, bool liked);

  // (Re)starts or stops the quiet-mode summary.
  void ArmQuietSummary();
  void ShowQuietSummary();
  void OnQuietSummaryClick(int page);
  // The summary's period in milliseconds while quiet mode is on.
  [[nodiscard]] int QuietSummaryPeriodMs();
  [[nodiscard]] bool IsQuietSummaryArmed() const;

  // The queues in page order; the hosts read and reorder them in place.
  [[nodiscard]] std::vector<NotifyData*>& queue() { return main_.queue; }
  [[nodiscard]] std::vector<NotifyData*>& chat_queue() { return chat_.queue; }
  [[nodiscard]] size_t parked_count() const { return main_.parked.size() + chat_.parked.size(); }
  [[nodiscard]] NotifyHost* host() const { return main_.host.get(); }
  [[nodiscard]] NotifyHost* chat_host() const { return chat_.host.get(); }
  [[nodiscard]] NotifyClient* client() const { return client_; }

  sigslot::signal0<> SignalNotifyBlocked;  // once for every record blocked

 private:
  // The records of one host: waiting to become ready, queued, and the host showing them.
  struct Lane {
    bool chat = false;
    std::set<NotifyData*> parked;
    std::vector<NotifyData*> queue;
    std::unique_ptr<NotifyHost> host;
  };
  [[nodiscard]] bool IsBlocked(const NotifyData& record);
  void Submit(Lane& lane, NotifyData* record);
  void Remove(Lane& lane, NotifyData* record);
  void OnClosed(Lane& lane);
  void DeleteRecord(Lane& lane, NotifyData* record);
  void OnDataReady(NotifyData* record);
  void OnChatDataReady(NotifyData* record);
  [[nodiscard]] FeedToastCtrl* CachedFeedCtrl(const std::string& biz);

  NotifyClient* client_;  // not owned
  HostFactory make_host_;
  NotifyFeedSource* feeds_ = nullptr;  // not owned
  std::unique_ptr<FeedSessionSource> feed_session_source_;
  std::function<bool()> screen_saver_;
  std::function<void(const std::string&)> play_;
  Lane main_;
  Lane chat_{true};
  struct CachedCtrl {
    std::unique_ptr<FeedToastCtrl> ctrl;
    int holders = 0;
  };
  std::map<std::string, CachedCtrl> feed_ctrls_;
  QObject timer_owner_;  // the quiet summary's time callback
  // Hosts that closed from inside their own handlers: deleted when the session next makes a
  // host, or with the session.
  std::vector<std::unique_ptr<NotifyHost>> retired_;
};

// A news-feed item to announce; its control is the session's cached one for the item.
class Feed2Notify : public NotifyData {
 public:
  Feed2Notify(const Feed& feed, NotifySession* session);
  ~Feed2Notify() override;

  [[nodiscard]] QWidget* CreateCtrl() override;
  [[nodiscard]] bool KeepCtrl() const override { return true; }
  [[nodiscard]] const char* Caption() const override { return "新鲜事"; }
  [[nodiscard]] std::string GetCategory() const override { return "im-friend-status"; }

  NotifySession* session;  // not owned
  Feed feed;
};

}  // namespace jwtalk
