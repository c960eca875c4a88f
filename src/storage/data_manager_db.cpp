// DataManager and the account database: construction, loading the model, writing it back, and
// opening the account's files.
#include "db/database.h"
#include "storage/account_db.h"
#include "storage/data_manager.h"
#include "storage/database_keys.h"
#include "storage/db_file_opener.h"
#include "storage/db_attempts.h"
#include "storage/jid_convert.h"
#include "storage/storage_log.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <chrono>

namespace jwtalk {
namespace {

// Default clock for now_: whole seconds since the system clock's epoch; duration_cast drops the
// fraction, so 12.9 s gives 12.
int64_t SystemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The recent list of the load: descending chat time, at most ten, a buddy placed after the
// entries with the same time.
void OfferRecent(std::vector<Buddy*>& recent, Buddy* buddy) {
  // In a full list, a buddy no newer than the last entry would be inserted at the end and popped
  // at once, so it is turned away here. back() is reached only after the size test, so an empty
  // list is never asked for its last entry.
  if (recent.size() >= DataManager::kMaxRecentContacts &&
      buddy->active_time <= recent.back()->active_time) {
    return;
  }
  auto it = recent.begin();
  // The >= walks past equal times: offering 70 to 90, 70, 50 stops at the 50 and gives 90, 70, 70,
  // 50, with the new buddy as the second 70.
  while (it != recent.end() && (*it)->active_time >= buddy->active_time) {
    ++it;
  }
  recent.insert(it, buddy);
  if (recent.size() > DataManager::kMaxRecentContacts) {
    recent.pop_back();
  }
}

// A NULL column reads as an empty string. LoadModel leans on this for the buddy columns that its
// left join leaves NULL.
std::string TextColumn(SQLite::Statement& query, int column) {
  return query.getColumn(column).getString();
}

}  // namespace

DataManager::DataManager(const std::string& account_jid)
    : key_(AccountDbKey(net::Jid(account_jid).node())),
      account_jid_(account_jid),
      feed_db_path_(FeedDbPath(account_jid)),
      now_(SystemNow) {}

// Saves the mentions that AddRecentAtBuddy held back during its delay; with an empty list the
// stored rows stay as they are. Buddies, groups and rooms are not written here, that takes Flush.
DataManager::~DataManager() { AddRecentAtBuddys(recent_at); }

std::string DataManager::AccountPath() const { return AccountDbPath(account_jid_); }

// The caller owns the connection, which closes with the pointer. The methods here open one per
// operation, inside their try block, and keep none between calls.
std::unique_ptr<SQLite::Database> DataManager::OpenAccountDb() const {
  return std::make_unique<SQLite::Database>(OpenKeyedDb(AccountPath(), key_));
}

std::unique_ptr<SQLite::Database> DataManager::OpenDbFile(const std::string& path) const {
  return DbFileOpener(path, jwbase::SecretString(key_)).Open();
}

std::unique_ptr<SQLite::Database> DataManager::OpenFeedDb() const {
  return OpenDbFile(GetFeedDbPath());
}

DbFileOpener DataManager::GetFeedDbOpener() const {
  return DbFileOpener(GetFeedDbPath(), jwbase::SecretString(key_));
}

// Flush reads the model, so it has to run before FreeModel. dirty_ must be cleared with the model:
// Flush empties the room and group tables before refilling them, so flushing an empty model would
// wipe the stored one. Buddy, Group and MucRecord pointers obtained earlier are dangling after
// this call.
void DataManager::FlushIfDirty() {
  if (dirty_) {
    Flush();
  }
  FreeModel();
  dirty_ = false;
}

bool DataManager::Load() {
  FlushIfDirty();
  const std::string account_path = AccountPath();
  const std::string feed_path = FeedDbPath(account_jid_);
  // A converter leaves the account file scrambled; the feed file beside it may already be
  // encrypted, and descrambling that one would destroy it. Each file is checked on its own.
  if (IsScrambledDb(account_path)) {
    (void)ConvertScrambledDb(account_path, key_);
    if (IsScrambledDb(feed_path)) {
      (void)ConvertScrambledDb(feed_path, key_);
    }
  }
  CheckDbFiles(account_path, feed_path, key_);
  feed_db_path_ = FeedDbPath(account_jid_);  // the feed file may have moved
  try {
    CreateAccountDb(account_path, key_);
    // The temporary is built just for the work of its constructor and is gone at the end of the
    // statement.
    FeedDb(feed_db_path_, key_);
    auto db = OpenAccountDb();
    LoadModel(*db);
  } catch (const SQLite::Exception& e) {
    LogStorageError(std::string("DataManager::Load error:") + e.what() +
                    " filename:" + account_path);
  }
  // Runs after a failed load too, with whatever rows were read before the error. When the account
  // has no record yet, a bare one is inserted; the lookup has just missed under the same key, so
  // the insert succeeds and self_ is not null.
  self_ = GetBuddy(account_jid_);
  if (self_ == nullptr) {
    self_ = InsertBuddy(std::make_unique<Buddy>(net::Jid(account_jid_)));
  }
  return true;
}

// Reading starts from the group table, so a buddy row that stands in no group is not loaded, apart
// from the account's own. Such rows can exist because Flush replaces buddy rows but does not
// delete them.
void DataManager::LoadModel(SQLite::Database& db) {
  std::vector<Buddy*> recent;
  // One row comes back per group and member: a buddy in two groups appears twice, and the left
  // join keeps groups whose row has no matching buddy.
  SQLite::Statement rows(db,
                         "select g.name, u.jid, u.name, u.status, u.photo, u.active_time, "
                         "u.version, u.vip, u.richstatus from [group] as g left join buddy as u "
                         "on u.jid = g.jid;");
  while (rows.executeStep()) {
    const std::string group_name = TextColumn(rows, 0);
    Group* group = FindGroup(group_name);
    if (group == nullptr) {
      // AddGroup signals a named group at once, so receivers see it while it is still without
      // members.
      group = AddGroup(group_name);
    }
    const std::string jid = TextColumn(rows, 1);
    if (jid.empty()) {
      continue;  // a group without members
    }
    Buddy* buddy = GetBuddy(jid);
    // The first row of a jid creates the record; later rows find it and just add it to one more
    // group.
    if (buddy == nullptr) {
      auto loaded = std::make_unique<Buddy>(net::Jid(jid));
      loaded->UpdateName(TextColumn(rows, 2));
      loaded->SetStatusText(TextColumn(rows, 3));
      loaded->photo = TextColumn(rows, 4);
      loaded->active_time = rows.getColumn(5).getInt64();
      loaded->version = rows.getColumn(6).getInt64();
      loaded->vip = rows.getColumn(7).getInt();
      loaded->richstatus = TextColumn(rows, 8);
      if (loaded->vip == kNoVip || loaded->richstatus.empty()) {
        loaded->version = 0;  // the profile is fetched again
      }
      buddy = InsertBuddy(std::move(loaded));
      if (buddy == nullptr) {
        continue;
      }
      // Zero means not in the recent list; RemoveRecentContact and ClearRecentContacts set it to
      // keep a buddy from coming back here.
      if (buddy->active_time != 0) {
        OfferRecent(recent, buddy);
      }
    }
    group->AddMember(buddy);
  }
  Group* recent_group = GetRecentContactsGroup();
  for (Buddy* buddy : recent) {
    recent_group->AddMember(buddy);
  }

  const std::string self_jid = BareJidText(net::Jid(account_jid_));
  // The account's own record may be in no group and so be missed by the join above. It is read by
  // jid, so that Load finds it with name, status and photo.
  if (GetBuddy(self_jid) == nullptr) {
    SQLite::Statement own(db, "select name, status, photo from buddy where jid=?");
    own.bind(1, self_jid);
    if (own.executeStep()) {
      auto self = std::make_unique<Buddy>(net::Jid(self_jid));
      self->UpdateName(TextColumn(own, 0));
      self->SetStatusText(TextColumn(own, 1));
      self->photo = TextColumn(own, 2);
      InsertBuddy(std::move(self));
    }
  }

  SQLite::Statement rooms(db,
                          "select jid, subject, title, jid_list, photo, active_time from "
                          "muc_basic_info;");
  while (rooms.executeStep()) {
    const std::string jid = TextColumn(rooms, 0);
    // Rows without a jid are dropped, and of several rows with the same key the first one wins.
    if (jid.empty() || FindMucRecord(BareJidText(net::Jid(jid))) != nullptr) {
      continue;
    }
    auto room = std::make_unique<MucRecord>(net::Jid(jid));
    room->UpdateSubject(TextColumn(rooms, 1));
    room->UpdateTitle(TextColumn(rooms, 2));
    room->SetJidList(TextColumn(rooms, 3));
    room->photo = TextColumn(rooms, 4);
    room->active_time = rooms.getColumn(5).getInt64();
    // The key is copied out first because the move in the next line leaves room empty.
    const std::string key = BareJidText(room->jid);
    rooms_.emplace(key, std::move(room));
  }
}

bool DataManager::Flush() {
  const std::string account_path = AccountPath();
  try {
    auto db = OpenAccountDb();
    // All three tables are rewritten in one transaction. If a statement throws, the transaction is
    // destroyed without a commit and rolls back, so the deletes below cannot leave a half-filled
    // file.
    SQLite::Transaction transaction(*db);
    SQLite::Statement buddy_row(*db,
                                "REPLACE INTO buddy(jid,name,status,richstatus,photo,active_time,"
                                "version,vip) values(?,?,?,?,?,?,?,?)");
    for (const auto& [jid, buddy] : buddies_) {
      if (!buddy->jid.IsValid()) {
        continue;
      }
      buddy_row.bind(1, BareJidText(buddy->jid));
      buddy_row.bind(2, buddy->GetDisplayName());
      buddy_row.bind(3, buddy->status);
      buddy_row.bind(4, buddy->richstatus);
      buddy_row.bind(5, buddy->photo);
      buddy_row.bind(6, static_cast<int64_t>(buddy->active_time));
      buddy_row.bind(7, static_cast<int64_t>(buddy->version));
      buddy_row.bind(8, buddy->vip);
      buddy_row.exec();
      // SQLite refuses new bindings on a statement that has been stepped but not reset, so the
      // reset has to come before the next round.
      buddy_row.reset();
    }

    db->exec("delete from muc_basic_info;");
    SQLite::Statement room_row(*db,
                               "INSERT INTO muc_basic_info(jid,subject,title,jid_list,photo,"
                               "active_time) values(?,?,?,?,?,?)");
    for (const auto& [jid, room] : rooms_) {
      // Rooms entered as listed are not stored, and as the table was just emptied, they are absent
      // after the next load.
      if (room->listed) {
        continue;
      }
      room_row.bind(1, BareJidText(room->jid));
      room_row.bind(2, room->subject);
      room_row.bind(3, room->GetTitle());
      room_row.bind(4, room->GetJidList());
      room_row.bind(5, room->photo);
      room_row.bind(6, static_cast<int64_t>(room->active_time));
      room_row.exec();
      room_row.reset();
    }

    // The brackets are needed because group is an SQL keyword.
    db->exec("delete from [group];");
    SQLite::Statement group_row(*db, "INSERT INTO [group](jid,name) values(?,?)");
    for (const auto& [name, group] : groups_) {
      // An empty user group is kept alive by a row with an empty jid, which LoadModel reads as a
      // group without members. A group with two members gets two rows instead, and an empty system
      // group gets none.
      if (group->members.empty()) {
        if (!IsSystemGroup(name)) {
          group_row.bind(1, std::string());
          group_row.bind(2, name);
          group_row.exec();
          group_row.reset();
        }
        continue;
      }
      for (const Buddy* member : group->members) {
        group_row.bind(1, BareJidText(member->jid));
        group_row.bind(2, name);
        group_row.exec();
        group_row.reset();
      }
    }
    transaction.commit();
  } catch (const SQLite::Exception& e) {
    LogStorageError(std::string("DataManager::Flush error:") + e.what() +
                    " filename:" + account_path);
  }
  return true;
}

}  // namespace jwtalk
