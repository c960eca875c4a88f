// The news-feed batches: stored on a worker by the three batch slots, then announced one item
// a second unless the item's story is open already.
#include "social/feed_rows.h"
#include "social/feed_session.h"
#include "storage/data_manager.h"
#include "storage/db_file_opener.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>

namespace jwtalk {
namespace {

// Takes batches of feed items from three intake slots, writes them on a worker thread and
// afterwards announces the items the store accepted. StartBatch settles what depends on session
// state first and gives the worker its own copy, so the write touches no session member.
// OnBatchDone records the notice ids, then passes the accepted items to the slot's handler.
// ScheduleAnnouncements gives each item its own timer, and the open-window test runs again when
// that timer fires.
constexpr int kAnnouncementGapMs = 1000;

}  // namespace

// stored_read must run parallel to feeds: entry i decides whether item i goes in as read. Accepted
// items are moved into the result in batch order; it is empty when the database does not open.
std::vector<Feed> FeedSession::StoreIntakeBatch(const DbFileOpener& opener,
                                                std::vector<Feed>& feeds,
                                                const std::vector<bool>& stored_read) {
  std::vector<Feed> fresh;
  const auto db = opener.Open();
  if (!db) {
    return fresh;
  }
  try {
    SQLite::Transaction transaction(*db);
    for (size_t i = 0; i < feeds.size(); ++i) {
      if (StoreFeed(*db, opener.path(), feeds[i], !stored_read[i])) {
        fresh.push_back(std::move(feeds[i]));
      }
    }
    transaction.commit();
  } catch (const SQLite::Exception& e) {
    LogFeedDbError(e, opener.path());
  }
  return fresh;
}

bool FeedSession::StoreFeed(SQLite::Database& db, const std::string& path, const Feed& item,
                            bool unread) {
  return StoreBatchItem(db, path, item, unread);
}

void FeedSession::OnNewsBatch(std::vector<Feed>& feeds) { StartBatch(newsIntake, feeds); }
void FeedSession::OnRefreshBatch(std::vector<Feed>& feeds) { StartBatch(refreshIntake, feeds); }
void FeedSession::OnStatusBatch(std::vector<Feed>& feeds) { StartBatch(statusIntake, feeds); }

void FeedSession::StartBatch(AsyncAddFeeds& slot, std::vector<Feed>& feeds) {
  if (slot.IsBusy()) {
    return;  // the next refresh fetches the feed again
  }
  // What the worker needs of the session, decided here on the UI thread.
  std::vector<bool> stored_read;
  stored_read.reserve(feeds.size());
  for (const Feed& item : feeds) {
    // Only a notice, which has a negative id, can count as read already; other items get false and
    // are stored unread.
    stored_read.push_back(item.id < 0 && IsNoticeStoryOpen(item));
  }
  auto work = [opener = client->GetDataManager().GetFeedDbOpener(),
               stored_read = std::move(stored_read)](std::vector<Feed>& batch) {
    AsyncAddFeeds::Result result;
    // Ids come from the whole batch, so a notice that the store refuses still counts as polled.
    for (const Feed& item : batch) {
      if (item.id < 0) {
        result.notice_ids.push_back(item.id);
      }
    }
    result.feeds = StoreIntakeBatch(opener, batch, stored_read);
    return result;
  };
  (void)slot.Start(feeds, std::move(work), [this](std::function<void()> body) {
    scheduler->RunOnWorker(std::move(body));
  });
}

void FeedSession::OnBatchDone(AsyncAddFeeds::Result& result,
                              void (FeedSession::*done)(std::vector<Feed>& feeds)) {
  for (const int64_t id : result.notice_ids) {
    NoteNotice(id);
  }
  (this->*done)(result.feeds);
}

void FeedSession::OnRefreshBatchStored(std::vector<Feed>& feeds) { ScheduleAnnouncements(feeds); }

void FeedSession::ScheduleAnnouncements(const std::vector<Feed>& feeds) {
  for (size_t i = 0; i < feeds.size(); ++i) {
    const int token = NewTimerId();
    pendingAnnouncements.push_back(token);
    // Item 0 fires after 1000 ms, item 2 after 3000 ms. The callback holds its own copy of the
    // item, as feeds need not outlive this call, and the token doubles as the timer id.
    SetTimer(static_cast<int>(i + 1) * kAnnouncementGapMs,
             [this, item = feeds[i], token] { AnnounceIntakeItem(item, token); }, token);
  }
}

void FeedSession::AnnounceIntakeItem(const Feed& item, int token) {
  AnnounceFeed(item);
  // The one-shot callback has fired: only its token is left to forget.
  std::erase(pendingAnnouncements, token);
}

bool FeedSession::AnnounceFeed(const Feed& item) {
  if (item.id < 0 && IsNoticeStoryOpen(item)) {
    return true;
  }
  SignalFeedAdded(item);
  return true;
}

// A set refbiz names the story directly; otherwise the story is looked up through the notice's
// link and its own biz is searched for.
bool FeedSession::IsNoticeStoryOpen(const Feed& notice) {
  if (!notice.refbiz.empty()) {
    return FindFeedWindow(notice.refbiz);
  }
  Feed shared;
  return GetFeedsByBiz(notice.link, shared) && FindFeedWindow(shared.biz);
}

bool FeedSession::FindFeedWindow(const std::string& biz) {
  return feedWindows && feedWindows->FindWindow(biz) != nullptr;
}

bool FeedSession::IsBuddyBlocked(const std::string& jid) const {
  return std::find(blockedBuddies.begin(), blockedBuddies.end(), jid) != blockedBuddies.end();
}

void FeedSession::ClearNewFeedCount() {
  if (newNoticeCount == 0) {
    return;
  }
  newNoticeCount = 0;
  SignalNewFeedCountCleared();
}

void FeedSession::RelayRealtimeSignal() { SignalNotificationSuppressed(); }

}  // namespace jwtalk
