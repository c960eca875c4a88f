// The intake: items of the feed service, notices that the service no longer delivers, the
// stored comments and the comment, like and share counts.
#include "base/time_parse.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "net/logging.h"
#include "social/feed_comments.h"
#include "social/feed_rows.h"
#include "social/feed_session.h"
#include "social/feed_tasks.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "storage/framework_time.h"
#include "storage/jid_convert.h"
#include "talk/talk_pump.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <ctime>
#include <memory>

namespace jwtalk {
namespace {

// Takes in what the feed service delivers, stores it and signals the changes. A received item is
// either a usable story or notice, which goes through AddFeed, or a carrier for comments and their
// count, which goes through StoreReplies and SetReplyCount. Negative ids mark notices: their ids
// are collected as they arrive, and once the last expected one is seen, stored unread notices that
// were not among them are marked read. News batches stored by the worker end here too, with their
// counts signalled before the announcements are scheduled.
constexpr char kFeedLastIdKey[] = "feed-last-id";
constexpr char kReplyLastIdKey[] = "reply-last-id";
constexpr char kFeedReplyStatKey[] = "stat.feedreply";

// Negative ids pass, because notices use them; only 0 is refused.
bool IsUsableStory(const Feed& item) {
  return item.id != 0 && item.actor != 0 && item.type >= 0 && !item.biz.empty() &&
         !item.content.empty() && item.IsStory();
}

// A comment's time text, year first ("2012-05-07 13:45:10", seconds or the time optional), in
// local wall-clock seconds; 0 when it does not read.
int64_t ScanCommentTime(const std::string& text) {
  // The longest format goes first, and a match must use up the whole text. "2012-05-07 13:45"
  // fails the first format for want of seconds and fits the second, with the seconds left at 0 by
  // the cleared tm.
  for (const char* format : {"%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M", "%Y-%m-%d"}) {
    std::tm tm{};
    const char* end = jwbase::ParseTimeText(text.c_str(), format, &tm);
    if (end == nullptr || *end != '\0') {
      continue;
    }
    // tm counts years from 1900 and months from 0, so May 2012 arrives as 112 and 4.
    const QDateTime time(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                         QTime(tm.tm_hour, tm.tm_min, tm.tm_sec));
    return time.isValid() ? ToFrameworkTimeCount(time) : 0;
  }
  return 0;
}

// Reads leading digits with an optional minus: "12ab" gives 12. Text without a number, or one too
// large for 32 bits, gives 0.
int32_t DecimalInt(const std::string& text) {
  int32_t value = 0;
  (void)std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

// Takes ownership of both pointers, which are freed on every return. For a usable story the
// replies are not stored, and a story by a blocked buddy is dropped.
void FeedSession::OnFeedReceived(const std::string& /*sender*/, Feed* item,
                                 std::vector<FeedReply>* replies) {
  const std::unique_ptr<Feed> owned_item(item);
  const std::unique_ptr<std::vector<FeedReply>> owned_replies(replies);
  if (!item || !replies || !templates->ApplyTemplates(*item, *replies)) {
    return;
  }
  if (IsUsableStory(*item)) {
    if (!IsBuddyBlocked(UidToJidText(std::to_string(item->actor)))) {
      item->unread = true;
      AddFeed(*item);
    }
    return;
  }
  // Stored before the count is set, because SetReplyCount compares the reported count with the
  // rows in feedreply.
  StoreReplies(*replies);
  SetReplyCount(item->biz, item->replycount);
}

// lastNoticeId is kept positive while notice ids are negative: with 57 as the last id, the arrival
// of -57 starts the reconciliation. The id is recorded first, so that this notice is not itself
// taken for a missing one.
void FeedSession::NoteNotice(int64_t id) {
  polledNoticeIds.push_back(id);
  if (id == -lastNoticeId) {
    ReconcileUnreadNotices();
  }
}

bool FeedSession::AddFeed(Feed& item) {
  if (!IsUsableStory(item)) {
    return false;
  }
  bool unread = true;
  if (item.id < 0) {
    NoteNotice(item.id);
    // A notice whose story is on screen goes in as read: it is passed to PostRead instead of being
    // announced, and raises no notice count.
    unread = !IsNoticeStoryOpen(item);
  }
  const auto db = OpenDb();
  if (!db) {
    return false;
  }
  StoredCopy copy;
  try {
    copy = CheckStoredCopy(*db, item);
    if (copy.refuse) {
      return false;
    }
    if (copy.renumber_from != 0) {
      RenumberFeed(*db, copy.renumber_from, item.id, unread);
    } else {
      UpsertFeed(*db, item, unread);
    }
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  if (unread) {
    SignalFeedAdded(item);
  } else {
    PostRead(item.id);
  }
  if (item.id >= 0) {
    ++arrivedFeedCount;
    SignalFeedArrived();
  } else if (unread) {
    ++newNoticeCount;
    SignalNoticeArrived();
  }
  // An item that was already stored unread is in the total, so sending it again must not add to
  // it. With 4 unread, a repeat of an unread story leaves 4, while one whose stored copy was read
  // makes it 5.
  if (!copy.stored || !copy.stored_unread) {
    if (item.id >= 0) {
      // A negative total stays as it is, but the signal still goes out.
      if (unreadFeedCount >= 0) {
        ++unreadFeedCount;
      }
      SignalUnreadFeedCountChanged();
    } else if (unread) {
      if (unreadNoticeCount >= 0) {
        ++unreadNoticeCount;
      }
      SignalUnreadNoticeCountChanged();
    }
  }
  return true;
}

// Marks as read the stored unread notices that were not polled. With -55, -56 and -57 unread and
// only -57 and -55 polled, -56 is marked.
void FeedSession::ReconcileUnreadNotices() {
  const auto db = OpenDb();
  if (!db) {
    return;
  }
  std::vector<int64_t> gone;
  try {
    SQLite::Statement query(*db, "SELECT id, biz FROM feed WHERE id < 0 AND unread = 1");
    while (query.executeStep()) {
      const int64_t id = query.getColumn(0).getInt64();
      if (!HasPolledNoticeId(id)) {
        gone.push_back(id);
        SignalFeedReadChanged(query.getColumn(1).getString());
      }
    }
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  MarkNoticesReadByIds(gone);
}

void FeedSession::SetFeedLastId(int64_t id) {
  (void)client->GetUserConfig().SetUserValue(kFeedLastIdKey, id);
}

void FeedSession::SetNoticeLastId(int64_t n) {
  // Kept positive in memory but saved negated: 57 is written as -57.
  lastNoticeId = n;
  (void)client->GetUserConfig().SetUserValue(kReplyLastIdKey, -n);
}

// False means there was nothing to store or no database; true does not promise that a row was
// written. Only replies whose row went in are signalled and considered for the followed item.
bool FeedSession::StoreReplies(const std::vector<FeedReply>& replies) {
  if (replies.empty()) {
    return false;
  }
  const auto db = OpenDb();
  if (!db) {
    return false;
  }
  std::vector<FeedReply> stored;
  try {
    SQLite::Statement replace(*db,
                              "REPLACE INTO feedreply(biz, rid, ruid, fid, content, template) "
                              "VALUES(?,?,?,?,?,?) ");
    for (const FeedReply& reply : replies) {
      replace.reset();
      replace.bind(1, reply.biz);
      replace.bind(2, static_cast<int64_t>(reply.rid));
      replace.bind(3, reply.ruid);
      replace.bind(4, static_cast<int64_t>(reply.fid));
      replace.bind(5, reply.content);
      replace.bind(6, reply.template_);
      if (replace.exec() > 0) {
        stored.push_back(reply);
      }
    }
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  if (stored.empty()) {
    return true;
  }
  SignalRepliesLoaded(stored);
  // Only the first stored reply's biz is looked up, so the replies of one call are expected to
  // belong to one story.
  const std::string& biz = stored.front().biz;
  const auto followed = focusList.find(biz);
  if (followed == focusList.end()) {
    return true;
  }
  int64_t newest = 0;
  for (const FeedReply& reply : stored) {
    newest = std::max(newest, ScanCommentTime(reply.timetext));
  }
  // Comment times that cannot be read count as 0, and an older comment must not move the followed
  // item's moment back.
  if (newest == 0 || newest <= followed->second.time) {
    return true;
  }
  followed->second.time = newest;
  followed->second.tick = TickSeconds() - std::max<int64_t>(0, NowSeconds() - newest);
  try {
    // The time condition keeps a row that already holds a later moment from being set back.
    SQLite::Statement update(*db, "UPDATE focus SET time = ? WHERE biz = ? AND time < ?;");
    update.bind(1, static_cast<int64_t>(newest));
    update.bind(2, biz);
    update.bind(3, static_cast<int64_t>(newest));
    update.exec();
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  const std::string followed_biz = biz;  // the signals below may change the list
  SetFocusUnhandled(followed_biz, true);
  SignalFocusTimeChanged(followed_biz, newest);
  return true;
}

// Posts the reply, then builds a local row to show for it. Without a self buddy the returned reply
// is blank although the request has already been posted.
FeedReply FeedSession::ComposeReply(FeedReplyRequest& request) {
  request.replier_id = client->GetSelfUid();
  client->GetTalkPump().PostFeedReplyReq(MSG_FEED_REPLY, request);
  int64_t replies_sent = 0;
  (void)jwbase::AppConfig().GetInt64(kFeedReplyStatKey, replies_sent);
  (void)jwbase::AppConfig().SetValue(kFeedReplyStatKey, replies_sent + 1);

  FeedReply reply;
  const Buddy* self = client->GetDataManager().GetSelf();
  if (self == nullptr) {
    return reply;
  }
  reply.text = request.lead_text + request.text;
  reply.biz = request.feed.biz;
  reply.fid = 0;
  reply.rid = 0;
  reply.ruid = DecimalInt(request.replier_id);
  const std::string& id = request.replier_id;
  // The markup takes the id without its minus sign, while ruid keeps it: "-123" gives uid "123"
  // and ruid -123.
  const std::string uid = !id.empty() && id.front() == '-' ? id.substr(1) : id;
  reply.content =
      kerv::ReplyMarkup(uid, reply.text, self->photo, scheduler->EpochMillis(), self->GetDisplayName());
  reply.SetHtmlTemplate(kerv::CommentRowTemplate(/*with_reply_link=*/false));
  return reply;
}

void FeedSession::OnReplyCounts(const std::vector<std::pair<int64_t, int32_t>>& counts) {
  if (counts.empty()) {
    return;
  }
  const auto db = OpenDb();
  if (!db) {
    return;
  }
  try {
    SQLite::Transaction transaction(*db);  // rolls back when an update fails
    SQLite::Statement update(*db, "UPDATE feed SET replycount = ? WHERE id = ? ;");
    for (const auto& [id, count] : counts) {
      update.reset();
      update.bind(1, count);
      update.bind(2, static_cast<int64_t>(id));
      update.exec();
    }
    transaction.commit();
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  // The service counts by id but listeners go by biz, so the rows are read back. This also drops
  // ids that are not in the table and reports the counts the table really holds.
  BizCounts changed;
  try {
    std::string sql = "SELECT biz, replycount FROM feed WHERE id IN (";
    for (size_t i = 0; i < counts.size(); ++i) {
      // Only integers are joined in, and counts is not empty here; ids 7 and -9 give "IN (7,-9)".
      sql += (i == 0 ? "" : ",") + std::to_string(counts[i].first);
    }
    SQLite::Statement query(*db, sql + ") ORDER BY id");
    while (query.executeStep()) {
      changed.emplace_back(query.getColumn(0).getString(), query.getColumn(1).getInt());
    }
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  if (!changed.empty()) {
    SignalReplyCountChanged(changed);
  }
}

// Never stores fewer comments than feedreply holds for the story: a reported 3 with 5 stored rows
// becomes 5. The signal goes out even when no feed row matched.
bool FeedSession::SetReplyCount(const std::string& biz, int count) {
  if (count < 0 || biz.empty()) {
    return false;
  }
  if (const auto state = replyStates.find(biz); state != replyStates.end()) {
    state->second = 0;
  }
  const auto db = OpenDb();
  if (!db) {
    return false;
  }
  // Stays at -1 if the query fails, so the reported count wins the comparison.
  int stored = -1;
  try {
    SQLite::Statement query(*db, "SELECT count(*) FROM feedreply WHERE biz = ?");
    query.bind(1, biz);
    if (query.executeStep()) {
      stored = query.getColumn(0).getInt();
    }
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  count = std::max(count, stored);
  try {
    SQLite::Statement update(*db, "UPDATE feed SET replycount = ? WHERE biz = ? ;");
    update.bind(1, count);
    update.bind(2, biz);
    update.exec();
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  SignalReplyCountChanged(BizCounts{{biz, count}});
  return true;
}

bool FeedSession::SetLikesCount(const std::string& biz, int count) {
  return SetCountColumn("UPDATE feed SET likescount = ? WHERE biz = ? ;", biz, count,
                        SignalLikesCountChanged);
}

bool FeedSession::SetShareCount(const std::string& biz, int count) {
  return SetCountColumn("UPDATE feed SET sharecount = ? WHERE biz = ? ;", biz, count,
                        SignalShareCountChanged);
}

// sql must take the count as its first parameter and biz as its second. Listeners hear of it only
// when exactly one row was updated, yet the result is true whenever the input was valid and the
// database opened.
bool FeedSession::SetCountColumn(const char* sql, const std::string& biz, int count,
                                 sigslot::signal1<const BizCounts&>& changed_signal) {
  if (count < 0 || biz.empty()) {
    return false;
  }
  const auto db = OpenDb();
  if (!db) {
    return false;
  }
  int changed = 0;
  try {
    SQLite::Statement update(*db, sql);
    update.bind(1, count);
    update.bind(2, biz);
    changed = update.exec();
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  if (changed == 1) {
    changed_signal(BizCounts{{biz, count}});
  }
  return true;
}

void FeedSession::EmitFeedCounts(std::vector<Feed>& feeds) {
  for (const Feed& item : feeds) {
    SignalReplyCountChanged(BizCounts{{item.biz, item.replycount}});
    SignalLikesCountChanged(BizCounts{{item.biz, item.likescount}});
    SignalLikedChanged(item.biz, item.liked);
  }
}

void FeedSession::OnNewsBatchStored(std::vector<Feed>& feeds) {
  // This step and the next come before the empty check, so a first batch without new items still
  // reports the feed as loaded and can start the status fetch. Each flag lets its step run once.
  if (!firstNewsStored) {
    firstNewsStored = true;
    SignalNewsFeedLoaded();
  }
  if (newsFetchStarted && !statusFetchStarted) {
    statusFetchStarted = true;
    fbFeedSession.RequestOwnStatuses(/*newer=*/false);
  }
  if (feeds.empty()) {
    return;
  }
  EmitFeedCounts(feeds);
  ScheduleAnnouncements(feeds);
}

}  // namespace jwtalk
