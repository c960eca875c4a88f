#pragma once

// The news-feed model of the signed-in account: the items of the client's feed service and of
// the social network's news feed, kept in the account's feed database, with their read marks,
// counts, comments, the followed items and the blocked buddies, and the signals that keep the
// views in step. The Client creates one at log-in, calls Start and deletes it at log-out.
// UI thread only; the batch slots store their batches on worker threads that touch nothing of
// the session.

#include "net/sigslot.h"
#include "social/async_add_feeds.h"
#include "social/fb_feed_session.h"
#include "social/feed.h"
#include "social/feed_realtime_update.h"
#include "social/feed_session_host.h"
#include "social/feed_templates.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace SQLite {
class Database;
class Exception;
}  // namespace SQLite

namespace jwtalk {

class DbFileOpener;
class FeedStream;
struct FeedReplyRequest;

// One followed item: its moment in wall-clock seconds and in tick seconds.
struct FocusItem {
  int64_t time = 0;
  int64_t tick = 0;
};

using BizCounts = std::vector<std::pair<std::string, int>>;

// The lookups of a shown story that the views answer: each list that shows stories adds a
// handler, which fills the given story when it shows one under the key (a Graph object id, or
// "<actor>_<id>"), and removes it by its token before it goes. UI thread.
class FindShownFeedHandlers {
 public:
  using Handler = std::function<void(const std::string& key, Feed& feed)>;

  [[nodiscard]] int Add(Handler handler);
  void Remove(int token);
  // Asks every handler in the order they were added; a later match overwrites an earlier one.
  void operator()(const std::string& key, Feed& feed) const;
  [[nodiscard]] size_t size() const { return handlers_.size(); }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int next_token_ = 1;
};

class FeedSession : public sigslot::has_slots<> {
 public:
  static constexpr size_t kMaxFocus = 50;
  // The scheduler's timers of the realtime poll; the session's own are 1 and from 100 on.
  static constexpr int kRealtimePollTimer = 2;
  static constexpr int kRealtimeReleaseTimer = 3;

  explicit FeedSession(FeedSessionHost* client);
  ~FeedSession() override;
  FeedSession(const FeedSession&) = delete;
  FeedSession& operator=(const FeedSession&) = delete;

  // Connects the sources, asks for the first news page, loads the lists, arms the 60 s refresh
  // and opens the notification centre, which starts the account's notifications from nothing.
  // Always true.
  bool Start();
  [[nodiscard]] FeedSessionHost& GetClient() const { return *client; }
  [[nodiscard]] FeedScheduler& GetScheduler() const { return *scheduler; }
  // The poller of comment counts and notifications; null where the host makes none.
  [[nodiscard]] FeedRealtimeUpdate* GetRealtimeUpdate() const { return realtimeUpdate.get(); }
  // The feed service's answers of one feed request (the Client makes the request).
  void ConnectFeedStream(FeedStream& stream);

  // --- Store: counts and bounds ---
  int CountUnreadNotices();
  int64_t GetMaxFeedId(int64_t upper_bound);
  int64_t GetMinNoticeId(int64_t lower_bound);
  std::string GetBizById(int64_t id);
  bool IsItemRead(int64_t id);

  // --- Store: read marks ---
  void MarkNoticeRead(int64_t id);
  void MarkNoticesReadByResource(int32_t stype, const std::string& resource);
  void MarkNoticesReadByLink(const std::string& link, const std::string& refbiz);
  void MarkNoticesReadByIds(const std::vector<int64_t>& ids);
  void MarkAllNoticesRead();
  void MarkAllFeedsRead();
  void SetFeedUnread(Feed item, bool read);

  // --- Store: flags, lookups, one item's counts ---
  void SetStarred(const std::string& biz, bool starred);
  void SetLiked(const std::string& biz, bool liked);
  bool HasFeed(const std::string& biz);
  bool GetFeed(const std::string& biz, Feed& feed);
  bool GetFeedsByBiz(const std::string& link, Feed& feed);
  int FillLikesCount(const std::string& biz);
  int GetReplyCount(const std::string& biz);
  std::string LookupBiz(const std::string& key);
  [[nodiscard]] int GetLikeState(const std::string& biz) const;
  [[nodiscard]] bool HasPolledNoticeId(int64_t id) const;
  void RequestReplyCounts(int64_t first, int64_t second);

  // --- Templates and opening ---
  // The user's data folder, "Zarn" and the name; empty when the folders are unknown.
  [[nodiscard]] static std::string GetTemplateFilePath(const std::string& name);
  [[nodiscard]] const std::shared_ptr<const FeedTemplates>& GetTemplates() const {
    return templates;
  }
  bool ShowFeed(Feed item);
  void OpenStory(Feed item);
  void OnForwardToBuddy(int64_t uid, const std::string& name);
  void OnNotificationWndClosed();
  // A notification the realtime poll found: a row in the open notification centre.
  void ForwardToNotificationWnd(const NotificationItem& item);
  // A reminder the service pushed (the session owns it): shown in a greeting window when the
  // user wants one and none is open.
  void ShowReminder(Reminder* reminder);
  void OnReminderWndClosed();

  // --- Batches ---
  bool FindFeedWindow(const std::string& biz);
  [[nodiscard]] bool IsBuddyBlocked(const std::string& jid) const;
  void ClearNewFeedCount();
  void RelayRealtimeSignal();
  void OnNewsBatch(std::vector<Feed>& feeds);
  void OnRefreshBatch(std::vector<Feed>& feeds);
  void OnStatusBatch(std::vector<Feed>& feeds);
  // Worker thread: stores the batch on one connection of its own and keeps the new items.
  // `stored_read` says, per item, that it arrives read (a notice whose story is open).
  static std::vector<Feed> StoreIntakeBatch(const DbFileOpener& opener, std::vector<Feed>& feeds,
                                            const std::vector<bool>& stored_read);
  static bool StoreFeed(SQLite::Database& db, const std::string& path, const Feed& item,
                        bool unread);
  void OnNewsBatchStored(std::vector<Feed>& feeds);
  void OnRefreshBatchStored(std::vector<Feed>& feeds);
  bool AnnounceFeed(const Feed& item);

  // --- Focus list ---
  void LoadFocusList();
  void SetFocus(const std::string& biz, bool on);
  void SetFocusUnhandled(const std::string& biz, bool unhandled);
  void ClearFocus();
  [[nodiscard]] bool IsFocused(const std::string& biz) const;
  [[nodiscard]] bool IsFocusUnhandled(const std::string& biz) const;
  int64_t GetFocusTime(const std::string& biz);

  // --- Blocked buddies ---
  void SetBuddyBlocked(const std::string& jid, bool blocked);
  std::vector<std::string> LoadBlockedBuddies();
  void MarkActorFeedsRead(const std::string& jid);

  // --- Lists. `condition` is statement text built in code, never outside input. ---
  std::vector<Feed> QueryFeeds(const std::string& condition);
  std::vector<Feed> QueryUnreadFeeds(int64_t before, int limit);
  std::vector<Feed> QueryUnreadRelationFeeds(int64_t before, int limit);
  std::vector<Feed> QueryStarredFeeds();
  std::vector<Feed> QueryFeedsByBizList(int count);
  std::vector<Feed> QueryFeedsOfActor(int64_t actor, int64_t before, int limit);
  std::vector<Feed> QueryFeedsOfActorById(int64_t actor, int64_t before_id, int limit);
  // `extra`, when given, is condition text built in code.
  std::vector<Feed> QueryFeedsByType(const std::set<int64_t>& kinds, int64_t before, int limit,
                                     const std::string* extra);

  // --- Opening and sharing ---
  bool OpenFocusFeed(Feed& item);
  void OpenNotification(const std::string& object_id, const std::string& link);
  void CreateNotificationWnd();
  void OnRefreshTimer();

  // --- Intake ---
  void OnFeedReceived(const std::string& sender, Feed* item, std::vector<FeedReply>* replies);
  bool AddFeed(Feed& item);
  void ReconcileUnreadNotices();
  void SetFeedLastId(int64_t id);
  void SetNoticeLastId(int64_t n);
  bool StoreReplies(const std::vector<FeedReply>& replies);
  FeedReply ComposeReply(FeedReplyRequest& request);
  void OnReplyCounts(const std::vector<std::pair<int64_t, int32_t>>& counts);
  bool SetReplyCount(const std::string& biz, int count);
  bool SetLikesCount(const std::string& biz, int count);
  bool SetShareCount(const std::string& biz, int count);
  void EmitFeedCounts(std::vector<Feed>& feeds);

  [[nodiscard]] int GetNewNoticeCount() const { return newNoticeCount; }
  // Whether the first batch of news has been stored (SignalNewsFeedLoaded has been raised).
  [[nodiscard]] bool FirstNewsStored() const { return firstNewsStored; }
  [[nodiscard]] int GetArrivedFeedCount() const { return arrivedFeedCount; }

  sigslot::signal1<const Feed&> SignalFeedAdded;
  sigslot::signal1<const std::vector<FeedReply>&> SignalRepliesLoaded;
  sigslot::signal1<const BizCounts&> SignalReplyCountChanged;
  sigslot::signal1<const BizCounts&> SignalLikesCountChanged;
  sigslot::signal1<const BizCounts&> SignalShareCountChanged;
  sigslot::signal1<const std::string&> SignalFeedReadChanged;
  sigslot::signal0<> SignalAllFeedsRead;
  sigslot::signal2<const std::string&, const std::string&> SignalStoryNoticesRead;
  sigslot::signal0<> SignalAllNoticesRead;
  sigslot::signal0<> SignalFeedListReload;
  sigslot::signal0<> SignalUnreadFeedCountChanged;
  sigslot::signal0<> SignalUnreadNoticeCountChanged;
  sigslot::signal0<> SignalFeedArrived;
  sigslot::signal0<> SignalFocusListChanged;
  sigslot::signal0<> SignalNoticeArrived;
  sigslot::signal0<> SignalNewFeedCountCleared;
  sigslot::signal2<const std::string&, bool> SignalFocusUnhandledChanged;
  sigslot::signal0<> SignalFeedListRefresh;
  sigslot::signal2<const std::string&, bool> SignalStarredChanged;
  sigslot::signal2<const std::string&, bool> SignalFocusChanged;
  sigslot::signal2<const std::string&, int64_t> SignalFocusTimeChanged;
  sigslot::signal2<int64_t, const std::string&> SignalForwardToBuddy;
  sigslot::signal0<> SignalTrayOpenWithNotices;
  sigslot::signal0<> SignalTrayOpen;
  sigslot::signal1<const std::vector<std::string>&> SignalActorFeedsChanged;
  sigslot::signal2<const std::string&, bool> SignalLikedChanged;
  sigslot::signal0<> SignalNewsFeedLoaded;
  sigslot::signal0<> SignalNotificationSuppressed;

  FindShownFeedHandlers WhenFindShownFeed;

 private:
  // The template file of the language in "main.Language".
  static std::shared_ptr<const FeedTemplates> LoadTemplates();
  template <class Signal, class Method>
  void ConnectOnce(Signal& signal, Method method) {
    signal.disconnect(this);
    signal.connect(this, method);
  }
  void OnCommentCount(const std::string& biz, int count) { SetReplyCount(biz, count); }
  bool SetCountColumn(const char* sql, const std::string& biz, int count,
                      sigslot::signal1<const BizCounts&>& changed_signal);
  // Runs a list statement with its bound texts and keeps the usable items.
  // Null without a database.
  std::optional<std::vector<Feed>> RunListQuery(const std::string& sql,
                                                const std::vector<std::string>& binds);
  // Logs a database error as "error text filename:path".
  void LogDbError(const SQLite::Exception& error) const;
  // The feed store, kept open across queries: opening it derives its key, tens of
  // milliseconds of the UI thread on every refresh of every list. Opened again once its path
  // names another file (moved aside, replaced, removed) or after an error. Null without one.
  [[nodiscard]] std::shared_ptr<SQLite::Database> OpenDb() const;
  // Lets the kept store go, with the statements prepared on it.
  void CloseDb() const;
  // Sets the 0/1 column `column` (a name written in code) of the item `biz`; true when a row
  // changed.
  bool SetFlag(const char* column, bool value, const std::string& biz);
  void PostRead(int64_t id);
  // Whether a notice arrives already read: its story's window is open.
  bool IsNoticeStoryOpen(const Feed& notice);
  void NoteNotice(int64_t id);
  void StartBatch(AsyncAddFeeds& slot, std::vector<Feed>& feeds);
  void OnBatchDone(AsyncAddFeeds::Result& result,
                   void (FeedSession::*done)(std::vector<Feed>& feeds));
  void ScheduleAnnouncements(const std::vector<Feed>& feeds);
  void AnnounceIntakeItem(const Feed& item, int token);
  void SetTimer(int delay_ms, std::function<void()> callback, int id);
  int NewTimerId() { return nextTimerId++; }
  // Which window a callback of its own released: done after the callback returns.
  void ReleaseLater(std::shared_ptr<void> window);
  int64_t TickSeconds() { return scheduler->TickSeconds(); }
  int64_t NowSeconds() { return scheduler->NowSeconds(); }
  void OpenCheckedWebPage(const std::string& url);

  std::shared_ptr<const FeedTemplates> templates;
  FeedSessionHost* client;
  std::unique_ptr<FeedScheduler> scheduler;
  std::unique_ptr<FeedRealtimeUpdate> realtimeUpdate;
  int unreadFeedCount = -1;
  int unreadNoticeCount = -1;
  int newNoticeCount = 0;
  int arrivedFeedCount = 0;
  kerv::FBFeedSession fbFeedSession;
  bool newsFetchStarted = false;
  bool firstNewsStored = false;
  bool statusFetchStarted = false;
  std::map<std::string, int64_t> replyStates;
  std::map<std::string, FocusItem> focusList;
  std::vector<std::string> blockedBuddies;
  std::set<std::string> unhandledFocus;
  std::unique_ptr<FeedWndManager> feedWindows;
  AsyncAddFeeds newsIntake;
  AsyncAddFeeds refreshIntake;
  AsyncAddFeeds statusIntake;
  int64_t lastNoticeId = 0;
  std::vector<int64_t> polledNoticeIds;
  std::vector<int> pendingAnnouncements;
  std::unique_ptr<NotificationWindow> notificationWnd;
  std::unique_ptr<ReminderWindow> reminderWnd;
  int nextTimerId = 100;
  bool forwarding = false;                           // OnForwardToBuddy is re-emitting its signal
  mutable std::shared_ptr<SQLite::Database> feedDb;  // see OpenDb
  mutable uint64_t feedDbDevice = 0;                 // the file feedDb has open
  mutable uint64_t feedDbInode = 0;
  // The statements of one item's counts (FillLikesCount, GetReplyCount), prepared once per
  // connection: they run for every item a list makes. Shared only so that this header needs
  // not know their type.
  struct ItemCountStatements;
  mutable std::shared_ptr<ItemCountStatements> itemCountStatements;
  // The statements prepared on `db`, made anew when the store's connection is another.
  ItemCountStatements& CountStatements(const std::shared_ptr<SQLite::Database>& db) const;
};

// A share of a story's link on the user's wall (the user's id without sign, and the token),
// made on the UI thread, to be sent from any thread.
struct LinkShareRequest {
  std::string uid;
  std::string token;
  std::string link;
  std::string comment;
};
// Sends the share and waits for the answer; false when the service refused it.
bool ShareFeedLink(const LinkShareRequest& request);

}  // namespace jwtalk
