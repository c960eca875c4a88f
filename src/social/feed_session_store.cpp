// The feed session's operations on single items of the store: counts and id bounds, read
// marks, the starred and liked flags, lookups, one item's counts and the comment-count request.
#include "net/logging.h"
#include "net/message_queue.h"
#include "net/xml_element.h"
#include "social/feed_rows.h"
#include "social/feed_session.h"
#include "social/feed_urls.h"
#include "storage/data_manager.h"
#include "talk/talk_pump.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace jwtalk {
namespace {

constexpr size_t kMaxCountedStories = 100;

// The HTML encoding of a link as the feed service writes it into content: the five markup
// characters as entities and every character outside ASCII (or a byte that starts no valid
// UTF-8 sequence) as "&#<code point>;".
std::string HtmlEncode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "&quot;";
        ++i;
        continue;
      case '&':
        out += "&amp;";
        ++i;
        continue;
      case '\'':
        out += "&#39;";
        ++i;
        continue;
      case '<':
        out += "&lt;";
        ++i;
        continue;
      case '>':
        out += "&gt;";
        ++i;
        continue;
      default:
        break;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The lead byte gives the sequence length; 0 marks a stray continuation byte (0x80 to 0xBF),
    // which cannot start a character.
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    uint32_t code = length == 4 ? (c & 0x07u) : length == 3 ? (c & 0x0Fu) : (c & 0x1Fu);
    // Both tests come before the loop reads ahead: 0xF8 and up would pass as length 4, and a
    // sequence cut short would be read past the end.
    bool valid = length != 0 && c < 0xF8 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0u) == 0x80u;
      // Each continuation byte adds six bits. For the bytes C3 A9 the code starts as 3 and becomes
      // (3 << 6) | 0x29 = 0xE9, so the output holds the number 233.
      code = (code << 6) | (next & 0x3Fu);
    }
    if (!valid) {
      // The byte stands for itself, and only this one is consumed below, so a valid character
      // right after it is still read whole.
      code = c;
    }
    out += "&#" + std::to_string(code) + ";";
    i += valid ? length : 1;
  }
  return out;
}

// The same link as our own content printer writes element text.
std::string XmlText(const std::string& text) {
  std::string out;
  net::AppendXmlEscaped(text, /*in_attribute=*/false, &out);
  return out;
}

}  // namespace

// --- Counts and bounds ---

int FeedSession::CountUnreadNotices() {
  // The count is cached: a negative value means not counted yet. Once it is counted, the marking
  // methods adjust the number themselves, so a new way of changing unread on a notice has to
  // adjust it too.
  if (unreadNoticeCount >= 0) {
    return unreadNoticeCount;
  }
  const auto db = OpenDb();
  if (!db) {
    return 0;
  }
  try {
    SQLite::Statement query(
        *db, "SELECT count(id) FROM feed WHERE id < 0 AND unread = 1 AND biz != '' ");
    if (query.executeStep()) {
      unreadNoticeCount = query.getColumn(0).getInt();
    }
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  return unreadNoticeCount;
}

int64_t FeedSession::GetMaxFeedId(int64_t upper_bound) {
  const auto db = OpenDb();
  if (!db) {
    return 0;
  }
  try {
    // max over no rows still yields one row holding NULL, which reads as 0. With ids 5, 9 and 12,
    // a bound of 10 gives 9; a bound of 0 means none and gives 12.
    std::string sql = "SELECT max(id) FROM feed WHERE id > 0 ";
    if (upper_bound > 0) {
      sql += " AND id <= ?";
    }
    SQLite::Statement query(*db, sql);
    if (upper_bound > 0) {
      query.bind(1, static_cast<int64_t>(upper_bound));
    }
    return query.executeStep() ? query.getColumn(0).getInt64() : 0;
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
    return 0;
  }
}

int64_t FeedSession::GetMinNoticeId(int64_t lower_bound) {
  const auto db = OpenDb();
  if (!db) {
    return 0;
  }
  try {
    // Notice ids are negative, so the minimum is the id furthest from zero and the bound is a
    // floor. With ids -3, -8 and -12, a bound of -10 gives -8; 0 means no bound.
    std::string sql = "SELECT min(id) FROM feed WHERE id < 0 ";
    if (lower_bound != 0) {
      sql += " AND id >= ?";
    }
    SQLite::Statement query(*db, sql);
    if (lower_bound != 0) {
      query.bind(1, static_cast<int64_t>(lower_bound));
    }
    return query.executeStep() ? query.getColumn(0).getInt64() : 0;
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
    return 0;
  }
}

std::string FeedSession::GetBizById(int64_t id) {
  const auto db = OpenDb();
  if (!db) {
    return {};
  }
  try {
    SQLite::Statement query(*db, "SELECT biz FROM feed WHERE id = ?; ");
    query.bind(1, static_cast<int64_t>(id));
    return query.executeStep() ? query.getColumn(0).getString() : std::string();
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
    return {};
  }
}

bool FeedSession::IsItemRead(int64_t id) {
  const auto db = OpenDb();
  if (!db) {
    return false;
  }
  try {
    SQLite::Statement query(*db, "SELECT unread FROM feed WHERE id = ?; ");
    query.bind(1, static_cast<int64_t>(id));
    // False also for an id that is not stored, so false alone does not prove that an unread item
    // exists.
    return query.executeStep() && query.getColumn(0).getInt() != 1;
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
    return false;
  }
}

// --- Read marks ---

void FeedSession::MarkNoticeRead(int64_t id) {
  // An item already read stops here, so a repeated mark does not lower the count or signal a
  // second time.
  if (IsItemRead(id)) {
    return;
  }
  {
    const auto db = OpenDb();
    if (!db) {
      return;
    }
    try {
      SQLite::Statement update(*db, "UPDATE feed SET unread = 0 WHERE id = ?; ");
      update.bind(1, static_cast<int64_t>(id));
      update.exec();
    } catch (const SQLite::Exception& e) {
      LogDbError(e);
    }
  }
  SignalFeedReadChanged(GetBizById(id));
  if (unreadNoticeCount >= 0) {
    --unreadNoticeCount;
  }
  SignalUnreadNoticeCountChanged();
}

// Marks by the same pair that FeedResourceReadTask sends and receives; equal resource text under
// another stype stays unread.
void FeedSession::MarkNoticesReadByResource(int32_t stype, const std::string& resource) {
  net::LogLine(net::LogSeverity::kInfo) << "mark14.1...GotResourceRead Update DB Start";
  const auto db = OpenDb();
  if (!db) {
    return;
  }
  int changed = 0;
  try {
    SQLite::Statement update(*db,
                             "UPDATE feed SET unread = 0 WHERE id < 0 AND unread = 1 AND "
                             "resource = ? AND stype = ?;");
    update.bind(1, resource);
    update.bind(2, stype);
    // The unread = 1 condition makes this the number of real changes: of five matching notices
    // with two read before, it is 3, and a cached count of 7 becomes 4. It stays 0 if the update
    // throws.
    changed = update.exec();
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  net::LogLine(net::LogSeverity::kInfo) << "mark14.2...GotResourceRead Update DB End";
  if (changed > 0) {
    if (unreadNoticeCount >= 0) {
      unreadNoticeCount -= changed;
    }
    SignalUnreadNoticeCountChanged();
  }
}

// Finds notices by the text of the link inside their content. Needs a non-empty link, which
// ShowFeed checks: instr finds an empty string in any text, so every unread notice would be
// marked.
void FeedSession::MarkNoticesReadByLink(const std::string& link, const std::string& refbiz) {
  net::LogLine(net::LogSeverity::kInfo) << "mark13.1...";
  const auto db = OpenDb();
  if (!db) {
    return;
  }
  int changed = 0;
  try {
    // The exact text, in the service's HTML encoding or as our own printer writes it.
    SQLite::Statement update(*db,
                             "UPDATE feed SET unread = 0 WHERE id < 0 AND unread = 1 AND "
                             "(instr(content, ?) > 0 OR instr(content, ?) > 0) ");
    // instr looks for the literal text, so % and _, common in links, are not wildcards as they
    // would be with LIKE.
    update.bind(1, HtmlEncode(link));
    update.bind(2, XmlText(link));
    changed = update.exec();
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  net::LogLine(net::LogSeverity::kInfo) << "mark13.2...";
  // Goes out even when no row changed, unlike the count signal below; refbiz is only passed
  // through and takes no part in the search.
  SignalStoryNoticesRead(link, refbiz);
  if (changed > 0) {
    if (unreadNoticeCount >= 0) {
      unreadNoticeCount -= changed;
    }
    SignalUnreadNoticeCountChanged();
  }
}

void FeedSession::MarkNoticesReadByIds(const std::vector<int64_t>& ids) {
  if (ids.empty()) {
    return;
  }
  const auto db = OpenDb();
  if (!db) {
    return;
  }
  std::string sql = "UPDATE feed SET unread = 0 WHERE id IN (";
  for (size_t i = 0; i < ids.size(); ++i) {
    sql += (i == 0 ? "" : ",") + std::to_string(ids[i]);
  }
  int changed = 0;
  try {
    changed = db->exec(sql + ");");
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  if (changed > 0) {
    unreadNoticeCount = std::max(0, unreadNoticeCount - changed);
    SignalUnreadNoticeCountChanged();
  }
}

void FeedSession::MarkAllNoticesRead() {
  const auto db = OpenDb();
  if (!db) {
    return;
  }
  try {
    // The ids have to be read before the update below, which clears the very mark this query
    // selects by. Each one goes to PostRead by itself.
    SQLite::Statement query(*db, "SELECT id FROM feed WHERE id < 0 AND unread = 1");
    while (query.executeStep()) {
      PostRead(query.getColumn(0).getInt64());
    }
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  try {
    db->exec("UPDATE feed SET unread = 0 WHERE id < 0 AND unread = 1; ");
    unreadNoticeCount = 0;
    SignalUnreadNoticeCountChanged();
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  SignalAllNoticesRead();
}

void FeedSession::MarkAllFeedsRead() {
  const auto db = OpenDb();
  if (!db) {
    return;
  }
  try {
    db->exec("UPDATE feed SET unread = 0 WHERE id > 0 AND unread = 1; ");
    unreadFeedCount = 0;
    SignalUnreadFeedCountChanged();
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  SignalAllFeedsRead();
}

void FeedSession::SetFeedUnread(Feed item, bool read) {
  if (item.id == 0 || item.actor == 0 || item.type < 0 || item.biz.empty() ||
      item.content.empty() || !item.IsStory()) {
    return;
  }
  const auto db = OpenDb();
  if (!db) {
    return;
  }
  int changed = 0;
  try {
    // The third value demands the opposite old state: for read = true, unread goes from 1 to 0. A
    // row already in the wanted state does not match and is not counted as changed.
    SQLite::Statement update(*db, "UPDATE feed SET unread = ? WHERE biz = ? AND unread = ?; ");
    update.bind(1, read ? 0 : 1);
    update.bind(2, item.biz);
    update.bind(3, read ? 1 : 0);
    changed = update.exec();
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  if (changed == 1) {
    int& count = item.id < 0 ? unreadNoticeCount : unreadFeedCount;
    if (count >= 0) {
      --count;
    }
    SignalFeedReadChanged(item.biz);
    if (item.id < 0) {
      SignalUnreadNoticeCountChanged();
    } else {
      SignalUnreadFeedCountChanged();
    }
  }
  if (read) {
    PostRead(item.id);
  }
}

// --- Flags ---

bool FeedSession::SetFlag(const char* column, bool value, const std::string& biz) {
  const auto db = OpenDb();
  if (!db) {
    return false;
  }
  try {
    // A column name cannot be a bound parameter, so it is pasted into the text: pass only fixed
    // names from the code, as SetStarred and SetLiked do.
    SQLite::Statement update(*db,
                             std::string("UPDATE feed SET ") + column + " = ? WHERE biz = ?; ");
    update.bind(1, value ? 1 : 0);
    update.bind(2, biz);
    // SQLite counts a matched row even when its value stays the same, so setting a flag twice
    // returns true twice and the callers signal both times.
    return update.exec() == 1;
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
    return false;
  }
}

void FeedSession::SetStarred(const std::string& biz, bool starred) {
  if (SetFlag("starred", starred, biz)) {
    SignalStarredChanged(biz, starred);
  }
}

void FeedSession::SetLiked(const std::string& biz, bool liked) {
  if (SetFlag("liked", liked, biz)) {
    SignalLikedChanged(biz, liked);
  }
}

// --- Lookups and one item's counts ---

bool FeedSession::HasFeed(const std::string& biz) {
  if (biz.empty()) {
    return false;
  }
  const auto db = OpenDb();
  if (!db) {
    return false;
  }
  try {
    SQLite::Statement query(*db, "SELECT count(*) FROM feed WHERE biz = ?");
    query.bind(1, biz);
    return query.executeStep() && query.getColumn(0).getInt() != 0;
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
    return false;
  }
}

bool FeedSession::GetFeed(const std::string& biz, Feed& feed) {
  if (biz.empty()) {
    return false;
  }
  const auto db = OpenDb();
  if (!db) {
    return false;
  }
  try {
    SQLite::Statement query(*db,
                            std::string("SELECT ") + kFeedRowColumns + " FROM feed WHERE biz = ?");
    query.bind(1, biz);
    return ReadFeedRow(feed, query);
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
    return false;
  }
}

bool FeedSession::GetFeedsByBiz(const std::string& link, Feed& feed) {
  std::string owner_id;
  std::string share_id;
  ShareIdsFromUrl(link, owner_id, share_id);
  if (owner_id.empty() && share_id.empty()) {
    return false;
  }
  const auto db = OpenDb();
  if (!db) {
    return false;
  }
  try {
    SQLite::Statement query(*db, std::string("SELECT ") + kFeedRowColumns +
                                     " FROM feed WHERE biz IN (?,?,?,?,?,?,?,?)");
    int position = 1;
    // The kind is not known from the link, so each possible key is tried: share 1234 of owner 77
    // gives 1234_101_77, 1234_102_77 and so on. The list and the eight placeholders have to grow
    // together.
    for (const char* kind :
         {"_101_", "_102_", "_103_", "_104_", "_106_", "_107_", "_110_", "_111_"}) {
      query.bind(position++, share_id + kind + owner_id);
    }
    return ReadFeedRow(feed, query);
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
    return false;
  }
}

// Keeps the prepared queries with the connection they belong to, so repeated calls do not prepare
// the same SQL again. The ?1 in replies takes a single bind.
struct FeedSession::ItemCountStatements {
  explicit ItemCountStatements(std::shared_ptr<SQLite::Database> database)
      : db(std::move(database)),
        likes(*db, "SELECT likescount FROM feed WHERE biz = ?"),
        replies(*db,
                "SELECT (SELECT count(*) FROM feedreply WHERE biz = ?1),"
                " (SELECT replycount FROM feed WHERE biz = ?1)"),
        update_replies(*db, "UPDATE feed SET replycount = ? WHERE biz = ? AND replycount = -1;") {}

  std::shared_ptr<SQLite::Database> db;  // declared first: outlives the statements
  SQLite::Statement likes;
  SQLite::Statement replies;  // the stored replies, and the item's stored count
  SQLite::Statement update_replies;
};

// Builds a new set when OpenDb returns another connection. The cached set shares ownership of its
// database, so that address cannot be reused and the pointer comparison holds.
FeedSession::ItemCountStatements& FeedSession::CountStatements(
    const std::shared_ptr<SQLite::Database>& db) const {
  if (!itemCountStatements || itemCountStatements->db != db) {
    itemCountStatements = std::make_shared<ItemCountStatements>(db);
  }
  return *itemCountStatements;
}

// Reads the stored count and changes nothing. A store that does not open gives 0; a failed query
// or an unknown biz gives -1, so callers can get a negative number.
int FeedSession::FillLikesCount(const std::string& biz) {
  const auto db = OpenDb();
  if (!db) {
    return 0;
  }
  std::optional<int> count;
  try {
    SQLite::Statement& likes = CountStatements(db).likes;
    likes.bind(1, biz);
    if (likes.executeStep()) {
      count = likes.getColumn(0).getInt();
    }
    likes.reset();  // a statement left on its row would keep the store's read lock
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
    return -1;
  }
  if (!count) {
    net::LogLine(net::LogSeverity::kError)
        << "nothing to read filename:" << client->GetDataManager().GetFeedDbPath();
    return -1;
  }
  return *count;
}

// Counts the replies held in the store and fills in a replycount of -1 with that number. With
// three replies and -1 it writes 3; a replycount of 5 stays, and 3 is still returned.
int FeedSession::GetReplyCount(const std::string& biz) {
  const auto db = OpenDb();
  if (!db) {
    return 0;
  }
  int count = -1;
  bool stored_unset = false;  // the item's stored count is -1, the one the update sets
  try {
    SQLite::Statement& read = CountStatements(db).replies;
    read.bind(1, biz);
    if (read.executeStep()) {
      count = read.getColumn(0).getInt();
      const SQLite::Column stored = read.getColumn(1);
      stored_unset = !stored.isNull() && stored.getInt() == -1;
    }
    read.reset();  // a statement left on its row would keep the store's read lock
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
    return -1;
  }
  if (!stored_unset) {
    return count;
  }
  try {
    SQLite::Statement& update = CountStatements(db).update_replies;
    update.bind(1, count);
    update.bind(2, biz);
    update.exec();
    // A statement that has run to its end has to be reset before it takes new values, or the bind
    // on the next call fails.
    update.reset();
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  return count;
}

std::string FeedSession::LookupBiz(const std::string& key) {
  Feed feed;
  WhenFindShownFeed(key, feed);
  return feed.biz;
}

int FeedSession::GetLikeState(const std::string& biz) const {
  const auto found = replyStates.find(biz);
  if (found == replyStates.end()) {
    return 0;
  }
  // Three answers in all: 0 for no entry, 1 for an entry that is not zero, 2 for an entry of zero.
  return found->second != 0 ? 1 : 2;
}

bool FeedSession::HasPolledNoticeId(int64_t id) const {
  return std::find(polledNoticeIds.begin(), polledNoticeIds.end(), id) != polledNoticeIds.end();
}

// Asks for the comment counts of stories with ids below first, plus those in focusList. The rows
// strictly between first and second are only counted, to shorten the list.
void FeedSession::RequestReplyCounts(int64_t first, int64_t second) {
  const auto db = OpenDb();
  if (!db) {
    return;
  }
  std::set<int64_t> ids;
  try {
    SQLite::Statement count(*db,
                            "SELECT count(*) FROM feed WHERE id < ? AND id > ? order by id DESC ;");
    count.bind(1, static_cast<int64_t>(second));
    count.bind(2, static_cast<int64_t>(first));
    const int64_t between = count.executeStep() ? count.getColumn(0).getInt64() : 0;
    // With first = 500, second = 530 and 29 rows between them, the limit is 71. With 100 or more
    // between, nothing would be left, and the full 100 is used.
    int64_t limit = static_cast<int64_t>(kMaxCountedStories) - between;
    if (limit > static_cast<int64_t>(kMaxCountedStories) || limit <= 0) {
      limit = kMaxCountedStories;
    }
    SQLite::Statement query(*db, "SELECT id FROM feed WHERE id < ? order by id DESC LIMIT ? ;");
    query.bind(1, static_cast<int64_t>(first));
    query.bind(2, static_cast<int64_t>(limit));
    while (query.executeStep()) {
      const int64_t id = query.getColumn(0).getInt64();
      // Notices have negative ids and are left out. In descending order they come after the
      // stories, so they do not use up the limit ahead of them.
      if (id > 0) {
        ids.insert(id);
      }
    }
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  if (!focusList.empty()) {
    try {
      std::string sql = "SELECT id FROM feed WHERE biz IN (";
      for (size_t i = 0; i < focusList.size(); ++i) {
        sql += i == 0 ? "?" : ",?";
      }
      SQLite::Statement query(*db, sql + ")");
      int position = 1;
      for (const auto& [biz, item] : focusList) {
        query.bind(position++, biz);
      }
      while (query.executeStep()) {
        const int64_t id = query.getColumn(0).getInt64();
        if (id > 0) {
          ids.insert(id);
        }
      }
    } catch (const SQLite::Exception& e) {
      LogDbError(e);
    }
  }
  if (!ids.empty()) {
    // RunRequest accepts the payload only as TypedMessageData of exactly this vector type; with
    // another type it returns false and sends nothing.
    client->GetTalkPump().PostToTalkThread(
        MSG_REPLY_COUNTS, std::make_unique<net::TypedMessageData<std::vector<int64_t>>>(
                              std::vector<int64_t>(ids.begin(), ids.end())));
  }
}

}  // namespace jwtalk
