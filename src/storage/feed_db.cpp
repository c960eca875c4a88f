// The feed database's schema: tables, indexes, column additions and the one-time migration
// that gives every item its biz key.
#include "db/database.h"
#include "storage/account_db.h"
#include "storage/data_manager.h"
#include "storage/storage_log.h"

#include <SQLiteCpp/Transaction.h>

namespace jwtalk {
namespace {

constexpr const char* kFeedSchema[] = {
    "CREATE TABLE IF NOT EXISTS feed(id INTEGER, t_id INTEGER PRIMARY KEY AUTOINCREMENT, actor "
    "INTEGER, [time] INTEGER, type INTEGER, typen TEXT, stype INTEGER, stypen TEXT, resource "
    "TEXT, content TEXT, link TEXT, template TEXT, icon TEXT, relation INTEGER DEFAULT 0, "
    "unread INTEGER DEFAULT 1, aid TEXT, pid TEXT)",
    "CREATE INDEX IF NOT EXISTS feed_index ON feed(unread) ",
    "CREATE INDEX IF NOT EXISTS feed_actor_index ON feed(actor) ",
    "CREATE TABLE IF NOT EXISTS feedreply(biz TEXT, rid INTEGER, fid INTEGER, ruid INTEGER, "
    "content TEXT, template TEXT) ",
    "CREATE UNIQUE INDEX IF NOT EXISTS feedreply_key_index ON feedreply(biz, rid, fid) ",
    "CREATE INDEX IF NOT EXISTS feedreply_index ON feedreply(biz) ",
    "ALTER TABLE feed ADD replycount INTEGER DEFAULT 0; ",
    "ALTER TABLE feed ADD likescount INTEGER DEFAULT 0; ",
    "ALTER TABLE feed ADD sharecount INTEGER DEFAULT 0; ",
    "ALTER TABLE feed ADD liked INTEGER DEFAULT 0; ",
    "ALTER TABLE feed ADD canlike INTEGER DEFAULT 0; ",
    "ALTER TABLE feed ADD fbid TEXT; ",
};

// Every old item becomes read and unstarred and takes its id's text as biz. Rows that share an
// id (the same item stored twice) would break the unique index and with it the whole
// migration; the latest copy (highest t_id) keeps the plain id text and every older copy gets
// its t_id appended, so the migration always completes and no row is lost.
constexpr const char* kFeedMigration[] = {
    "ALTER TABLE feed ADD biz TEXT NOT NULL DEFAULT ''; ",
    "ALTER TABLE feed ADD starred INTEGER DEFAULT 0; ",
    "UPDATE feed SET biz = (CASE WHEN feed.t_id = latest.t_id THEN COALESCE(CAST (feed.id AS "
    "TEXT), '') ELSE COALESCE(CAST (feed.id AS TEXT), '') || ':' || feed.t_id END), unread = 0, "
    "starred = 0 FROM (SELECT id, MAX(t_id) AS t_id FROM feed GROUP BY id) AS latest WHERE "
    "latest.id IS feed.id; ",
    "CREATE UNIQUE INDEX IF NOT EXISTS feed_biz_index ON feed(biz) ",
    "CREATE INDEX IF NOT EXISTS feed_starred_index ON feed(starred) ",
};

std::string DoneOrError(bool done) { return done ? "done!" : "error!"; }

}  // namespace

bool DataManager::FeedDb(const std::string& path, const std::string& key) {
  SQLite::Database db = OpenKeyedDb(path, key);
  for (const char* sql : kFeedSchema) {
    ExecSchemaStatement(db, sql, "DataManager::FeedDb create error:", path);
  }
  LogStorageInfo("[DB] create feed db done!");

  bool migrated = false;
  try {
    SQLite::Transaction transaction(db);
    for (const char* sql : kFeedMigration) {
      db.exec(sql);
    }
    transaction.commit();
    migrated = true;
  } catch (const SQLite::Exception& e) {
    if (IsBusyDatabase(e)) {
      throw;
    }
  }
  LogStorageInfo("[DB] alter feed tables " + DoneOrError(migrated));

  ExecSchemaStatement(db, "ALTER TABLE feed ADD htmltpl TEXT DEFAULT ''; ", "", path);
  const bool focus =
      ExecSchemaStatement(db,
                          std::string("CREATE TABLE IF NOT EXISTS focus(biz TEXT PRIMARY "
                                      "KEY, [time] INTEGER DEFAULT 0,") +
                              "unhandled INTEGER DEFAULT 0); ",
                          "DataManager::FeedDb focus table create error:", path);
  LogStorageInfo("[DB] create focus table " + DoneOrError(focus));
  const bool block = ExecSchemaStatement(
      db, "CREATE TABLE IF NOT EXISTS feeds_block_buddy(jid TEXT PRIMARY KEY); ",
      "DataManager::FeedDb feeds_block_buddy table create error:", path);
  LogStorageInfo("[DB] create feeds_block_buddy table " + DoneOrError(block));
  return true;
}

}  // namespace jwtalk
