#pragma once

// The statements on single rows of table feed that the UI thread and the batch workers share:
// reading an item back, and storing an arriving one (the stored-copy check, the renumbering,
// the insert). Any thread; each call takes the caller's connection. Database errors reach the
// caller as SQLite::Exception.

#include "social/feed.h"

#include <cstdint>
#include <string>

namespace SQLite {
class Database;
class Exception;
class Statement;
}  // namespace SQLite

namespace jwtalk {

class DbFileOpener;

// The 22 columns of a full item read, "SELECT <these> FROM feed ".
extern const char kFeedRowColumns[];
// The 24 columns of the list reads (the 22 and link, sharecount).
extern const char kFeedListColumns[];

// Steps the statement once and copies a row of kFeedRowColumns into `feed`; false without a
// row, for an empty biz, or when Feed::Validate refuses the item.
bool ReadFeedRow(Feed& feed, SQLite::Statement& query);
// Copies the current row of kFeedListColumns into `feed`; true when the item is usable.
bool ReadFeedListRow(Feed& feed, SQLite::Statement& query);

// What the store holds of an arriving item's biz.
struct StoredCopy {
  bool refuse = false;         // the item is not stored again
  int64_t renumber_from = 0;   // the stored row only takes the new id (0: a full store)
  bool stored = false;         // a row of the biz exists
  bool stored_unread = false;  // and it is unread
};
// A stored notice, or a stored id at or above the item's, refuses it; a stored row whose biz
// does not hold "_<stored stype>_" is renumbered.
[[nodiscard]] StoredCopy CheckStoredCopy(SQLite::Database& db, const Feed& item);
void RenumberFeed(SQLite::Database& db, int64_t from, int64_t id, bool unread);
// Inserts the 23 columns; fails when the biz is stored.
void InsertFeed(SQLite::Database& db, const Feed& item, bool unread);
// Inserts or overwrites the 23 columns of the biz's row; its star, relation and row id stay.
void UpsertFeed(SQLite::Database& db, const Feed& item, bool unread);
// Takes the counts and the liked flag of an item that is stored already.
void RefreshFeedCounts(SQLite::Database& db, const Feed& item);

// "error text filename:path" at error level.
void LogFeedDbError(const SQLite::Exception& error, const std::string& path);

// Stores one item of a news batch on the caller's connection (a worker thread). True when the
// item counts as new: nothing unread was stored under its biz.
bool StoreBatchItem(SQLite::Database& db, const std::string& path, const Feed& item, bool unread);

}  // namespace jwtalk
