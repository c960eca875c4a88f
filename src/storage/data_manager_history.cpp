// DataManager's chat history (table message) and recent "@" mentions (table rect_at_buddy).
#include "db/database.h"
#include "storage/account_db.h"
#include "storage/data_manager.h"
#include "storage/jid_convert.h"
#include "storage/storage_log.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace jwtalk {
namespace {

// Limit shared by GetRecentAtBuddys, which trims after merging, and AddRecentAtBuddy, which trims
// before adding.
constexpr size_t kMaxRecentAt = 10;
// Mentions made in the first five minutes after start-up wait for a later one or the end.
constexpr int64_t kAtSaveDelaySeconds = 300;

void LogOperationError(const char* operation, const SQLite::Exception& error,
                       const std::string& path) {
  LogStorageError(std::string("jwtalk::DataManager::") + operation + ": " + error.what() +
                  " filename:" + path);
}

}  // namespace

// Both addresses are stored as BareJidText. The queries below compare them as plain text, so
// callers that pass jid_text must use the same form.
void DataManager::AddHistory(const Message& message) {
  try {
    auto db = OpenAccountDb();
    SQLite::Statement insert(*db,
                             "INSERT INTO message(topic, body, thread,[from], [to], [when], "
                             "[type], [param]) values(?,?,?,?,?,?,?,?)");
    insert.bind(1, std::string());
    insert.bind(2, message.body);
    insert.bind(3, std::string());
    insert.bind(4, BareJidText(message.from));
    insert.bind(5, BareJidText(message.to));
    insert.bind(6, static_cast<int64_t>(message.time));
    insert.bind(7, message.type);
    insert.bind(8, message.param);
    insert.exec();
  } catch (const SQLite::Exception& e) {
    LogOperationError("AddHistory", e, AccountPath());
  }
}

int DataManager::GetHistroyCount(const std::string& jid_text, int type) {
  try {
    auto db = OpenAccountDb();
    // Counts messages in both directions, sent and received, of the one type. A failed query is
    // logged and gives 0.
    SQLite::Statement count(*db,
                            "SELECT count(type) FROM message WHERE ([from]=? or [to]=?) and "
                            "[type]=?");
    count.bind(1, jid_text);
    count.bind(2, jid_text);
    count.bind(3, type);
    return count.executeStep() ? count.getColumn(0).getInt() : 0;
  } catch (const SQLite::Exception& e) {
    LogOperationError("GetHistroyCount", e, AccountPath());
    return 0;
  }
}

bool DataManager::HasHistory(const std::string& jid_text, int type) {
  // A database error also reads as no history here, because the count is 0 then.
  return GetHistroyCount(jid_text, type) != 0;
}

bool DataManager::RemoveHistory(const std::string& jid_text) {
  try {
    auto db = OpenAccountDb();
    // Covers both directions and all message types, unlike the count and load queries. Deleting
    // nothing still counts as success.
    SQLite::Statement remove(*db, "DELETE from message WHERE [from]=? or [to]=?");
    remove.bind(1, jid_text);
    remove.bind(2, jid_text);
    remove.exec();
    return true;
  } catch (const SQLite::Exception& e) {
    LogOperationError("RemoveHistory", e, AccountPath());
    return false;
  }
}

bool DataManager::RemoveSentMessage(const Message& message) {
  try {
    auto db = OpenAccountDb();
    // Just the newest of identical messages goes: with the same text under ids 4 and 9, row 9 is
    // deleted and 4 stays. Without a match max(id) is NULL, the comparison holds for no row, and
    // the call still returns true.
    SQLite::Statement remove(*db,
                             "DELETE FROM message WHERE id=(SELECT max(id) FROM message WHERE "
                             "[from]=? and [to]=? and [type]=? and [body]=?)");
    remove.bind(1, BareJidText(message.from));
    remove.bind(2, BareJidText(message.to));
    remove.bind(3, message.type);
    remove.bind(4, message.body);
    remove.exec();
    return true;
  } catch (const SQLite::Exception& e) {
    LogOperationError("RemoveSentMessage", e, AccountPath());
    return false;
  }
}

bool DataManager::LoadHistory(const std::string& jid_text, std::vector<Message>& out, int type,
                              int offset, int count) {
  try {
    auto db = OpenAccountDb();
    // Newest messages come first. Results are appended to out, which is not cleared, and rows read
    // before an error stay in it.
    std::string sql =
        "SELECT [body],[from],[to],[when],[type],[param] FROM message WHERE ([from]=? or "
        "[to]=?) and [type]=? order by id desc";
    // A count of 0 means the whole history, and offset is ignored then. SQLite takes the offset
    // first in this form: offset 20 and count 10 skip the newest 20 and return the next 10. The
    // two placeholders exist only with this text, so the binds below depend on the same test.
    if (count != 0) {
      sql += " limit ?,?";
    }
    SQLite::Statement query(*db, sql);
    query.bind(1, jid_text);
    query.bind(2, jid_text);
    query.bind(3, type);
    if (count != 0) {
      query.bind(4, offset);
      query.bind(5, count);
    }
    while (query.executeStep()) {
      // kChat is just a starting value; the stored type replaces it below.
      Message message(Message::kChat);
      message.body = query.getColumn(0).getString();
      message.from = net::Jid(query.getColumn(1).getString());
      message.to = net::Jid(query.getColumn(2).getString());
      message.time = query.getColumn(3).getInt64();
      message.type = query.getColumn(4).getInt();
      message.param = query.getColumn(5).getString();
      out.push_back(std::move(message));
    }
    return true;
  } catch (const SQLite::Exception& e) {
    LogOperationError("LoadHistory", e, AccountPath());
    return false;
  }
}

// Merges the stored mentions into recent_at instead of replacing it, so mentions of the running
// session are not lost.
void DataManager::GetRecentAtBuddys() {
  try {
    auto db = OpenAccountDb();
    SQLite::Statement query(*db, "SELECT jid, time FROM rect_at_buddy ORDER BY time");
    while (query.executeStep()) {
      // A contact mentioned in this session is already in the list with its newer time; a
      // second entry would show it twice in the popup.
      std::string jid = query.getColumn(0).getString();
      const bool listed = std::any_of(recent_at.begin(), recent_at.end(),
                                      [&](const auto& entry) { return entry.second == jid; });
      if (!listed) {
        recent_at.emplace(query.getColumn(1).getInt64(), std::move(jid));
      }
    }
    // Mentions of this session and stored ones together: the list keeps the latest ten.
    while (recent_at.size() > kMaxRecentAt) {
      // The multimap is sorted by time, so begin() is the oldest mention.
      recent_at.erase(recent_at.begin());
    }
  } catch (const SQLite::Exception& e) {
    LogOperationError("GetRecentAtBuddys", e, AccountPath());
  }
}

void DataManager::AddRecentAtBuddys(const std::multimap<int64_t, std::string>& list) {
  // Leaving before the DELETE keeps the stored mentions when this session has none to put in their
  // place.
  if (list.empty()) {
    return;
  }
  try {
    auto db = OpenAccountDb();
    // The table is replaced as a whole, so mentions that have dropped out of the list disappear
    // from it too.
    db->exec("DELETE FROM rect_at_buddy");
    for (const auto& [time, jid] : list) {
      SQLite::Statement replace(*db, "REPLACE INTO rect_at_buddy(jid, time) values(?,?)");
      replace.bind(1, jid);
      replace.bind(2, static_cast<int64_t>(time));
      replace.exec();
    }
  } catch (const SQLite::Exception& e) {
    LogOperationError("AddRecentAtBuddys", e, AccountPath());
  }
}

void DataManager::AddRecentAtBuddy(const std::string& uid) {
  const std::string jid = UidToJidText(uid);
  const int64_t now = Now();
  // The first mention after GetRecentAtBuddyList has read the table starts the delay, not the
  // reading itself.
  if (at_stamp_pending) {
    at_save_stamp = now;
    at_stamp_pending = false;
  }
  const auto same = std::find_if(recent_at.begin(), recent_at.end(),
                                 [&](const auto& entry) { return entry.second == jid; });
  if (same != recent_at.end()) {
    // The time is the key and cannot be changed in place, so the old entry is removed and added
    // again below. This keeps one entry per jid.
    recent_at.erase(same);
  }
  // Trims to nine, so that the entry added next makes ten at most.
  while (recent_at.size() > kMaxRecentAt - 1) {
    recent_at.erase(recent_at.begin());
  }
  recent_at.emplace(now, jid);
  // With the stamp at 1000, a mention at 1300 is not yet written and one at 1301 is. The stamp is
  // not moved by a save, so later mentions are written straight away until a new stamp is taken.
  if (now - at_save_stamp > kAtSaveDelaySeconds) {
    AddRecentAtBuddys(recent_at);
  }
}

std::vector<Buddy*> DataManager::GetRecentAtBuddyList() {
  // A filled at_answer means the table was already merged into recent_at, so the answer is just
  // rebuilt from memory. An empty one, as at first use, after FreeModel or when no jid matched a
  // buddy, makes the table be read again.
  if (!at_answer.empty()) {
    at_answer.clear();
  } else {
    GetRecentAtBuddys();
    at_stamp_pending = true;
  }
  for (const auto& [time, jid] : recent_at) {
    // Jids without a buddy in the model are left out but stay in recent_at. The answer runs from
    // the oldest mention to the latest.
    if (Buddy* buddy = GetBuddy(jid)) {
      at_answer.push_back(buddy);
    }
  }
  return at_answer;
}

}  // namespace jwtalk
