/*
 * Reads and writes rows of the feed table through SQLite, on a connection each caller passes in,
 * with no state kept between calls. Column lists, bind numbers and column numbers are tied
 * together by position alone. A batch item is first compared with the row stored under its biz,
 * then refused, renumbered or inserted; a failing statement on that path falls back to updating
 * the counts. In the other functions a database error travels up to the caller.
 */
#include "social/feed_rows.h"

#include "net/logging.h"
#include "social/feed_urls.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace jwtalk {
namespace {

// Names, question marks and the numbers in BindInsert pair up by position: biz is the 15th name,
// so it is bound as 15. A new column goes into all three places.
constexpr char kInsertColumns[] =
    "feed(id, actor, [time], [type], typen, stype, stypen, resource, content, template, icon, "
    "unread, aid, pid, biz, replycount, likescount, liked, canlike, fbid, htmltpl, link, "
    "sharecount) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// The upsert keeps what the feed service does not send: starred, relation and the row id.
constexpr char kUpsertTail[] =
    " ON CONFLICT(biz) DO UPDATE SET id = excluded.id, actor = excluded.actor, [time] = "
    "excluded.[time], [type] = excluded.[type], typen = excluded.typen, stype = excluded.stype, "
    "stypen = excluded.stypen, resource = excluded.resource, content = excluded.content, "
    "template = excluded.template, icon = excluded.icon, unread = excluded.unread, aid = "
    "excluded.aid, pid = excluded.pid, replycount = excluded.replycount, likescount = "
    "excluded.likescount, liked = excluded.liked, canlike = excluded.canlike, fbid = "
    "excluded.fbid, htmltpl = excluded.htmltpl, link = excluded.link, sharecount = "
    "excluded.sharecount";

void BindInsert(SQLite::Statement& insert, const Feed& item, bool unread) {
  insert.bind(1, static_cast<int64_t>(item.id));
  insert.bind(2, static_cast<int64_t>(item.actor));
  insert.bind(3, item.time);
  insert.bind(4, item.type);
  insert.bind(5, item.typen);
  insert.bind(6, item.stype);
  insert.bind(7, item.stypen);
  insert.bind(8, item.resource);
  insert.bind(9, item.content);
  insert.bind(10, item.template_);
  insert.bind(11, item.icon);
  insert.bind(12, unread ? 1 : 0);
  insert.bind(13, item.aid);
  insert.bind(14, item.pid);
  insert.bind(15, item.biz);
  insert.bind(16, item.replycount);
  insert.bind(17, item.likescount);
  insert.bind(18, item.liked ? 1 : 0);
  // Stores the computed answer of CanLike(), not the canlike field; CopyRow later puts the stored
  // value into the field.
  insert.bind(19, item.CanLike() ? 1 : 0);
  insert.bind(20, item.fbid);
  insert.bind(21, item.htmltpl);
  insert.bind(22, item.link);
  insert.bind(23, item.sharecount);
}

std::string Text(SQLite::Statement& query, int column) {
  return query.getColumn(column).getString();  // NULL reads as ""
}

// The 22 leading columns shared by both reads.
void CopyRow(Feed& feed, SQLite::Statement& query) {
  // Result columns count from 0 and binds from 1, and starred, at 15 here, is absent from the
  // insert. So biz is bound as 15 but read as 14, while likescount is 17 in both.
  feed.id = query.getColumn(0).getInt64();
  feed.actor = query.getColumn(1).getInt64();
  feed.time = query.getColumn(2).getInt();
  feed.type = query.getColumn(3).getInt();
  feed.typen = Text(query, 4);
  feed.stype = query.getColumn(5).getInt();
  feed.stypen = Text(query, 6);
  feed.resource = Text(query, 7);
  feed.content = Text(query, 8);
  feed.SetTemplate(Text(query, 9));
  feed.icon = Text(query, 10);
  feed.unread = query.getColumn(11).getInt() != 0;
  feed.aid = Text(query, 12);
  feed.pid = Text(query, 13);
  feed.biz = Text(query, 14);
  feed.starred = query.getColumn(15).getInt() != 0;
  feed.replycount = query.getColumn(16).getInt();
  feed.likescount = query.getColumn(17).getInt();
  feed.liked = query.getColumn(18).getInt() != 0;
  feed.canlike = query.getColumn(19).getInt() != 0;
  feed.fbid = Text(query, 20);
  feed.SetHtmlTemplate(Text(query, 21));
}

}  // namespace

const char kFeedRowColumns[] =
    "id, actor, [time], type, typen, stype, stypen, resource, content, template,icon, unread, "
    "aid, pid, biz, starred, replycount, likescount, liked, canlike, fbid, htmltpl";
// The first 22 must keep the order of kFeedRowColumns, since CopyRow reads both lists; link and
// sharecount follow as 22 and 23.
const char kFeedListColumns[] =
    "id, actor, [time], type, typen, stype, stypen, resource, content, template, icon, unread, "
    "aid, pid, biz, starred, replycount , likescount, liked, canlike, fbid, htmltpl, link, "
    "sharecount";

bool ReadFeedRow(Feed& feed, SQLite::Statement& query) {
  if (!query.executeStep()) {
    return false;
  }
  CopyRow(feed, query);
  // A false here comes after the copy, so `feed` then holds the refused row's values.
  return !feed.biz.empty() && feed.Validate();
}

bool ReadFeedListRow(Feed& feed, SQLite::Statement& query) {
  CopyRow(feed, query);
  feed.link = Text(query, 22);
  feed.sharecount = query.getColumn(23).getInt();
  return !feed.biz.empty() && feed.Validate();
}

StoredCopy CheckStoredCopy(SQLite::Database& db, const Feed& item) {
  StoredCopy copy;
  SQLite::Statement query(db, "SELECT id, unread, stype FROM feed WHERE biz = ?");
  query.bind(1, item.biz);
  if (!query.executeStep()) {
    return copy;
  }
  const int64_t stored_id = query.getColumn(0).getInt64();
  copy.stored = true;
  // With 120 stored, an item numbered 120 or 90 is refused and 130 goes on. This return leaves
  // stored_unread false, whatever the row says.
  if (item.id < 0 || stored_id >= item.id) {
    copy.refuse = true;
    return copy;
  }
  // A stored stype of 5 with no "_5_" in the biz leads to renumbering; with it, renumber_from
  // stays 0 and the caller tries a full store.
  if (!BizContainsPart(item.biz, query.getColumn(2).getInt())) {
    copy.renumber_from = stored_id;
  }
  copy.stored_unread = query.getColumn(1).getInt() != 0;
  return copy;
}

void RenumberFeed(SQLite::Database& db, int64_t from, int64_t id, bool unread) {
  SQLite::Statement update(db, "UPDATE feed SET id = ?, unread = ? WHERE id = ?");
  update.bind(1, static_cast<int64_t>(id));
  update.bind(2, unread ? 1 : 0);
  update.bind(3, static_cast<int64_t>(from));
  update.exec();
}

// Has no conflict clause, so a stored biz makes exec throw; StoreBatchItem relies on that to reach
// its count update.
void InsertFeed(SQLite::Database& db, const Feed& item, bool unread) {
  SQLite::Statement insert(db, std::string("INSERT INTO ") + kInsertColumns);
  BindInsert(insert, item, unread);
  insert.exec();
}

// ON CONFLICT(biz) needs a unique index on biz; without one SQLite rejects the statement.
void UpsertFeed(SQLite::Database& db, const Feed& item, bool unread) {
  SQLite::Statement upsert(db, std::string("INSERT INTO ") + kInsertColumns + kUpsertTail);
  BindInsert(upsert, item, unread);
  upsert.exec();
}

void RefreshFeedCounts(SQLite::Database& db, const Feed& item) {
  SQLite::Statement update(
      db, "UPDATE feed SET replycount = ?, likescount = ?, liked = ?, sharecount = ? WHERE biz = ?");
  update.bind(1, item.replycount);
  update.bind(2, item.likescount);
  update.bind(3, item.liked ? 1 : 0);
  update.bind(4, item.sharecount);
  update.bind(5, item.biz);
  update.exec();
}

void LogFeedDbError(const SQLite::Exception& error, const std::string& path) {
  net::LogLine(net::LogSeverity::kError) << error.what() << " filename:" << path;
}

bool StoreBatchItem(SQLite::Database& db, const std::string& path, const Feed& item,
                    bool unread) {
  // Declared outside the try block, because the result below needs what the lookup found even
  // after the insert has thrown.
  StoredCopy copy;
  try {
    copy = CheckStoredCopy(db, item);
    if (copy.refuse) {
      return false;
    }
    if (copy.renumber_from != 0) {
      RenumberFeed(db, copy.renumber_from, item.id, unread);
    } else {
      InsertFeed(db, item, unread);
    }
  } catch (const SQLite::Exception&) {
    // The insert fails for a biz that is stored already: take its counts instead.
    try {
      RefreshFeedCounts(db, item);
    } catch (const SQLite::Exception& e) {
      LogFeedDbError(e, path);
    }
  }
  // An unread row 120 that meets item 130 gives false, so the same unread story does not count as
  // new twice; a row already read gives true.
  return !copy.stored_unread;
}

}  // namespace jwtalk
