// The feed session's life cycle, the blocked buddies, the list queries, the refresh timer and
// the opening of followed items and notifications.
#include "social/feed_session.h"

#include "base/system_routines.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "net/logging.h"
#include "social/fb_data_manager.h"
#include "social/fb_user_config_info.h"
#include "social/feed_data.h"
#include "social/feed_list_conditions.h"
#include "social/feed_realtime_update.h"
#include "social/feed_rows.h"
#include "social/graph_posts.h"
#include "storage/data_manager.h"
#include "storage/jid_convert.h"
#include "talk/talk_pump.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace jwtalk {
namespace {

constexpr int kRefreshTimer = 1;
constexpr int kRefreshPeriodMs = 60 * 1000;
constexpr int kMainWindowPage = 5;

// Without a colon, find gives npos and the whole text comes back, so the caller has to test for
// the colon itself. tolower is undefined for negative values, hence the unsigned char.
std::string LowerScheme(const std::string& url) {
  std::string scheme = url.substr(0, url.find(':'));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

}  // namespace

// The templates are loaded first because fbFeedSession takes them; the members' order in the class
// decides this, not the list here. `client` is used at once and must not be null.
FeedSession::FeedSession(FeedSessionHost* client)
    : templates(LoadTemplates()),
      client(client),
      scheduler(client->CreateScheduler()),
      fbFeedSession(&client->GetUserConfig(), templates) {
  feedWindows = client->CreateFeedWndManager(*this);
  SignalForwardToBuddy.connect(this, &FeedSession::OnForwardToBuddy);
  newsIntake.done = [this](AsyncAddFeeds::Result& result) {
    OnBatchDone(result, &FeedSession::OnNewsBatchStored);
  };
  statusIntake.done = [this](AsyncAddFeeds::Result& result) {
    OnBatchDone(result, &FeedSession::OnNewsBatchStored);
  };
  refreshIntake.done = [this](AsyncAddFeeds::Result& result) {
    OnBatchDone(result, &FeedSession::OnRefreshBatchStored);
  };
  realtimeUpdate = client->CreateRealtimeUpdate(*this);
  if (realtimeUpdate) {
    // Polled comment counts end in SetReplyCount through this slot. Both signals are connected
    // before the poller starts, so its first reply finds them.
    realtimeUpdate->SignalCommentCount.connect(this, &FeedSession::OnCommentCount);
    realtimeUpdate->SignalNotificationSuppressed.connect(this, &FeedSession::RelayRealtimeSignal);
    realtimeUpdate->Start();
  }
}

// The window manager and the poller go while the scheduler still exists, since the poller's
// timers, ids 2 and 3, belong to it. Only then is the scheduler dropped.
FeedSession::~FeedSession() {
  feedWindows.reset();
  if (realtimeUpdate) {
    realtimeUpdate->Stop();
    realtimeUpdate->SignalCommentCount.disconnect(this);
    realtimeUpdate.reset();
  }
  // The refresh, the announcements and the posted opening steps die with the scheduler.
  scheduler.reset();
  notificationWnd.reset();
  reminderWnd.reset();
}

bool FeedSession::Start() {
  // ConnectOnce drops this session's old connection first, so a second Start does not make a slot
  // run twice per signal. The slots are in place before the request whose answer they take.
  ConnectOnce(fbFeedSession.SignalNewsFeed, &FeedSession::OnNewsBatch);
  ConnectOnce(fbFeedSession.SignalRefresh, &FeedSession::OnRefreshBatch);
  ConnectOnce(fbFeedSession.SignalOwnStatuses, &FeedSession::OnStatusBatch);
  fbFeedSession.RequestFeeds(/*initial=*/true);
  TalkPump& pump = client->GetTalkPump();
  ConnectOnce(pump.SignalReplyCounts, &FeedSession::OnReplyCounts);
  ConnectOnce(pump.SignalFeedRead, &FeedSession::MarkNoticeRead);
  ConnectOnce(pump.SignalResourceRead, &FeedSession::MarkNoticesReadByResource);
  ConnectOnce(pump.SignalReminder, &FeedSession::ShowReminder);
  (void)LoadBlockedBuddies();
  LoadFocusList();
  // The negative delay makes the timer repeat: OnRefreshTimer does not arm itself again.
  SetTimer(
      -kRefreshPeriodMs, [this] { OnRefreshTimer(); }, kRefreshTimer);
  ResetLastNotificationTime();
  CreateNotificationWnd();
  return true;
}

void FeedSession::ConnectFeedStream(FeedStream& stream) {
  ConnectOnce(stream.SignalFeedItem, &FeedSession::OnFeedReceived);
  ConnectOnce(stream.SignalNewestFeedId, &FeedSession::SetFeedLastId);
  ConnectOnce(stream.SignalNewestReplyId, &FeedSession::SetNoticeLastId);
  ConnectOnce(stream.SignalFeedRangeReady, &FeedSession::RequestReplyCounts);
}

// Static, as it runs in the constructor's initialiser list before the members are set. Without a
// path the result is an empty template set, not null.
std::shared_ptr<const FeedTemplates> FeedSession::LoadTemplates() {
  std::string language;
  (void)jwbase::AppConfig().GetValue("main.Language", language);
  const std::string path = GetTemplateFilePath(TemplateFileName(language));
  return path.empty() ? std::make_shared<FeedTemplates>() : FeedTemplates::FromFile(path);
}

std::string FeedSession::GetTemplateFilePath(const std::string& name) {
  std::string common_app_data;
  std::string user_app_data;
  std::string documents;
  if (!jwbase::GetSystemFolders(common_app_data, user_app_data, documents) ||
      user_app_data.empty()) {
    return {};
  }
  return user_app_data + "/Zarn/" + name;
}

void FeedSession::LogDbError(const SQLite::Exception& error) const {
  LogFeedDbError(error, client->GetDataManager().GetFeedDbPath());
  CloseDb();  // the next query opens the store afresh
}

void FeedSession::CloseDb() const {
  // The prepared statements belong to the connection and have to go before it.
  itemCountStatements.reset();
  feedDb.reset();
}

// Compares device and inode on every call: when a new file takes the path of one moved away, the
// path is equal but the inode differs, and the kept connection would go on using the old file.
std::shared_ptr<SQLite::Database> FeedSession::OpenDb() const {
  const std::string& path = client->GetDataManager().GetFeedDbPath();
  struct stat file {};
  const bool named = ::stat(path.c_str(), &file) == 0;
  if (feedDb && named && file.st_dev == feedDbDevice && file.st_ino == feedDbInode) {
    return feedDb;
  }
  CloseDb();
  feedDb = client->GetDataManager().OpenFeedDb();
  // Opening may have made the file, or moved an unreadable one aside.
  if (feedDb && ::stat(path.c_str(), &file) == 0) {
    feedDbDevice = file.st_dev;
    feedDbInode = file.st_ino;
  } else {
    // Without a file at the path there is nothing to compare later, so the new connection is not
    // kept and the caller gets null.
    CloseDb();
  }
  return feedDb;
}

void FeedSession::PostRead(int64_t id) { client->GetTalkPump().PostInt64(MSG_FEED_READ, id); }

void FeedSession::SetTimer(int delay_ms, std::function<void()> callback, int id) {
  scheduler->SetTimer(id, delay_ms, std::move(callback));
}

// --- Blocked buddies ---

void FeedSession::SetBuddyBlocked(const std::string& jid, bool blocked) {
  const auto found = std::find(blockedBuddies.begin(), blockedBuddies.end(), jid);
  // Nothing to do when the buddy is in the wanted state already. Past this test, unblocking
  // implies a valid `found` for the erase below.
  if ((found != blockedBuddies.end()) == blocked) {
    return;
  }
  if (blocked) {
    blockedBuddies.push_back(jid);
  } else {
    blockedBuddies.erase(found);
  }
  // Runs for blocking and unblocking alike. The list in memory has changed by now, so a failing
  // database leaves the change in force until the list is next loaded.
  MarkActorFeedsRead(jid);
  const auto db = OpenDb();
  if (!db) {
    return;
  }
  try {
    SQLite::Statement change(*db, blocked ? "INSERT INTO feeds_block_buddy(jid) VALUES(?)"
                                          : "DELETE FROM feeds_block_buddy WHERE jid = ?");
    change.bind(1, jid);
    change.exec();
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
}

std::vector<std::string> FeedSession::LoadBlockedBuddies() {
  blockedBuddies.clear();
  const auto db = OpenDb();
  if (!db) {
    return {};
  }
  try {
    SQLite::Statement query(*db, "SELECT jid FROM feeds_block_buddy");
    while (query.executeStep()) {
      blockedBuddies.push_back(query.getColumn(0).getString());
    }
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  return blockedBuddies;
}

void FeedSession::MarkActorFeedsRead(const std::string& jid) {
  const int64_t uid = JidTextToUid(jid);
  // Held for the whole method: an error in the query closes the session's kept store, yet the
  // update below still has this connection.
  const auto db = OpenDb();
  if (!db) {
    return;
  }
  // Collected first, so that the query is finished before slots of the signal run and perhaps use
  // the store themselves.
  std::vector<std::string> keys;
  try {
    SQLite::Statement query(*db, "SELECT biz FROM feed WHERE actor = ? ");
    query.bind(1, static_cast<int64_t>(uid));
    while (query.executeStep()) {
      std::string biz = query.getColumn(0).getString();
      if (!biz.empty()) {
        keys.push_back(std::move(biz));
      }
    }
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  if (!keys.empty()) {
    SignalActorFeedsChanged(keys);
  }
  try {
    SQLite::Statement update(*db, "UPDATE feed SET unread = 0 WHERE actor = ? ");
    update.bind(1, static_cast<int64_t>(uid));
    update.exec();
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
}

// --- Lists ---

std::optional<std::vector<Feed>> FeedSession::RunListQuery(const std::string& sql,
                                                           const std::vector<std::string>& binds) {
  const auto db = OpenDb();
  if (!db) {
    // No database is told apart from an empty result, because QueryFeeds asks the service for more
    // only in the second case.
    return std::nullopt;
  }
  std::vector<Feed> feeds;
  try {
    SQLite::Statement query(*db, sql);
    for (size_t i = 0; i < binds.size(); ++i) {
      query.bind(static_cast<int>(i + 1), binds[i]);
    }
    while (query.executeStep()) {
      Feed feed;
      // Refused rows are dropped after any limit in the statement has applied, so a page can come
      // back shorter than asked.
      if (ReadFeedListRow(feed, query)) {
        feeds.push_back(std::move(feed));
      }
    }
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  return feeds;
}

std::vector<Feed> FeedSession::QueryFeeds(const std::string& condition) {
  const std::string sql = std::string("SELECT ") + kFeedListColumns + " FROM feed " + condition;
  std::optional<std::vector<Feed>> feeds = RunListQuery(sql, {});
  if (!feeds) {
    return {};
  }
  // An empty result is taken as the end of the stored news, so more is requested, but not while a
  // news batch is being stored or before the first one has been. The caller gets the empty list
  // now and does not wait for the answer.
  if (feeds->empty() && !newsIntake.IsBusy() && firstNewsStored) {
    fbFeedSession.RequestFeeds(/*initial=*/false);
    newsFetchStarted = true;
  }
  return std::move(*feeds);
}

std::vector<Feed> FeedSession::QueryUnreadFeeds(int64_t before, int limit) {
  return QueryFeeds(UnreadFeedsCondition(before, limit));
}

std::vector<Feed> FeedSession::QueryUnreadRelationFeeds(int64_t before, int limit) {
  return QueryFeeds(UnreadRelationFeedsCondition(before, limit));
}

std::vector<Feed> FeedSession::QueryStarredFeeds() { return QueryFeeds(StarredFeedsCondition()); }

std::vector<Feed> FeedSession::QueryFeedsOfActor(int64_t actor, int64_t before, int limit) {
  return QueryFeeds(FeedsOfActorCondition(actor, before, limit));
}

std::vector<Feed> FeedSession::QueryFeedsOfActorById(int64_t actor, int64_t before_id, int limit) {
  return QueryFeeds(FeedsOfActorByIdCondition(actor, before_id, limit));
}

std::vector<Feed> FeedSession::QueryFeedsByType(const std::set<int64_t>& kinds, int64_t before,
                                                int limit, const std::string* extra) {
  return QueryFeeds(FeedsByTypeCondition(kinds, before, limit, extra));
}

std::vector<Feed> FeedSession::QueryFeedsByBizList(int count) {
  // A negative count means as many as allowed: -1 gives 50, as does 200; 10 gives 10 and 0 gives
  // none.
  const size_t wanted = count < 0 ? kMaxFocus : std::min<size_t>(count, kMaxFocus);
  std::vector<std::string> keys;
  for (const auto& [biz, item] : focusList) {
    if (keys.size() == wanted) {
      break;
    }
    keys.push_back(biz);
  }
  if (keys.empty()) {
    return {};
  }
  std::string sql = std::string("SELECT ") + kFeedListColumns + " FROM feed WHERE biz IN (";
  for (size_t i = 0; i < keys.size(); ++i) {
    sql += i == 0 ? "?" : ",?";
  }
  // Bypasses QueryFeeds, so an empty result requests no news. Without ORDER BY the order of the
  // items is not defined.
  return RunListQuery(sql + ")", keys).value_or(std::vector<Feed>());
}

// --- Refresh, opening and sharing ---

void FeedSession::OnRefreshTimer() { fbFeedSession.RequestLatestFeeds(); }

void FeedSession::OpenCheckedWebPage(const std::string& url) {
  const std::string scheme = LowerScheme(url);
  // The colon test is not redundant: the bare text "http" would pass the scheme comparison. A
  // "file:" link ends here with only its scheme logged.
  if (url.find(':') == std::string::npos || (scheme != "http" && scheme != "https")) {
    net::LogLine(net::LogSeverity::kWarning) << "feed link not opened, scheme: " << scheme;
    return;
  }
  client->OpenWebPage(url);
}

bool FeedSession::OpenFocusFeed(Feed& item) {
  SetFocusUnhandled(item.biz, false);
  const bool shown = ShowFeed(item);
  if (!shown && !item.link.empty()) {
    OpenCheckedWebPage(item.link);
  }
  // Tells only whether ShowFeed took the item; it stays false when the web page was tried instead.
  return shown;
}

void FeedSession::OpenNotification(const std::string& object_id, const std::string& link) {
  Feed feed;
  // `feed` goes in blank and the views fill it only on a match, so an actor of 0 afterwards means
  // that no list shows the story.
  WhenFindShownFeed(object_id, feed);
  if (feed.actor != 0) {
    ShowFeed(feed);
  } else {
    OpenCheckedWebPage(link);
  }
}

void FeedSession::CreateNotificationWnd() {
  if (notificationWnd) {
    return;
  }
  notificationWnd = client->CreateNotificationWnd(*this);
  if (!notificationWnd) {
    return;
  }
  notificationWnd->Query();
  notificationWnd->WhenOpen = [this](const std::string& object_id, const std::string& link) {
    OpenNotification(object_id, link);
  };
  notificationWnd->WhenClose = [this] { OnNotificationWndClosed(); };
}

// The move empties notificationWnd at once, so a new centre can be opened while the old one waits.
// The shared_ptr<void> still destroys it as its real type.
void FeedSession::OnNotificationWndClosed() { ReleaseLater(std::move(notificationWnd)); }

void FeedSession::ForwardToNotificationWnd(const NotificationItem& item) {
  if (notificationWnd) {
    notificationWnd->AddNotification(item);
  }
}

void FeedSession::ShowReminder(Reminder* reminder) {
  // Taken over before the first test, so that each early return frees the reminder.
  std::unique_ptr<Reminder> owned(reminder);
  if (!owned) {
    return;
  }
  if (!client->GetUserConfig().GetBool("main.show-login-info") || reminderWnd) {
    return;
  }
  reminderWnd = client->CreateReminderWnd(*this, std::move(owned));
  if (!reminderWnd) {
    return;
  }
  reminderWnd->Setup();
  reminderWnd->WhenClose = [this] { OnReminderWndClosed(); };
}

void FeedSession::OnReminderWndClosed() { ReleaseLater(std::move(reminderWnd)); }

// A shared_ptr<void> serves both window types and, unlike a unique_ptr, can be captured in a
// std::function, which must be copyable. Each closing gets a timer id of its own, so two in a row
// do not share one.
void FeedSession::ReleaseLater(std::shared_ptr<void> window) {
  if (!window) {
    return;
  }
  // The window is inside its own close callback: it goes once that has returned.
  SetTimer(
      0, [closing = std::move(window)]() mutable { closing.reset(); }, NewTimerId());
}

void FeedSession::OnForwardToBuddy(int64_t uid, const std::string& name) {
  if (forwarding || client->IsMainWindowShown()) {
    return;
  }
  // Asked before ShowMainWindow, which may create the window. A hidden but existing one gets no
  // second signal; only a new one needs it again.
  const bool existed = client->HasMainWindow();
  client->ShowMainWindow(kMainWindowPage);
  if (!existed) {
    forwarding = true;  // the new main panel hears it; this slot does not answer itself
    SignalForwardToBuddy(uid, name);
    forwarding = false;
  }
}

// Tokens count up and are not reused, so removing one twice cannot hit a later handler.
int FindShownFeedHandlers::Add(Handler handler) {
  const int token = next_token_++;
  handlers_.emplace_back(token, std::move(handler));
  return token;
}

void FindShownFeedHandlers::Remove(int token) {
  std::erase_if(handlers_, [token](const auto& entry) { return entry.first == token; });
}

void FindShownFeedHandlers::operator()(const std::string& key, Feed& feed) const {
  // A copy: a handler may remove itself (its list going) while it is asked.
  const auto handlers = handlers_;
  for (const auto& [token, handler] : handlers) {
    if (handler) {
      handler(key, feed);
    }
  }
}

std::unique_ptr<FeedRealtimeUpdate> FeedSessionHost::CreateRealtimeUpdate(
    FeedSession& /*session*/) {
  return nullptr;
}

// Reads only the request and no session state, which lets it run away from the UI thread.
bool ShareFeedLink(const LinkShareRequest& request) {
  return kerv::PostLinkShare(request.uid, request.token, request.link, request.comment);
}

}  // namespace jwtalk
