#pragma once

#include "net/jid.h"
#include "net/sigslot.h"
#include "storage/buddy.h"
#include "storage/db_file_opener.h"
#include "storage/group.h"
#include "storage/message.h"
#include "storage/muc_record.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}

namespace jwtalk {

// The change code of the contact model's signals.
enum DataChangeType : int { kDataAdded = 0, kDataRemoved = 1, kDataChanged = 2 };

// The signed-in account's contact model (buddies, groups, group-chat rooms) with its change
// signals, and the account's databases: the contact tables, the chat history, the recent
// mentions and the feed database's schema. The application core creates one per sign-on and
// destroys it at sign-off after FlushIfDirty; it owns every record, and pointers to records are
// valid only while it lives. UI thread only; every database operation opens its own connection
// and closes it before it returns.
class DataManager {
 public:
  // The recent-contacts group holds at most this many contacts, at load and afterwards.
  static constexpr size_t kMaxRecentContacts = 10;

  explicit DataManager(const std::string& account_jid);
  ~DataManager();  // writes the recent-mention list
  DataManager(const DataManager&) = delete;
  DataManager& operator=(const DataManager&) = delete;

  // --- Lookups (no signal, no change) ---
  [[nodiscard]] Buddy* GetBuddy(const std::string& jid_text) const;
  [[nodiscard]] Buddy* FindBuddy(const net::Jid& jid) const;
  // The pointer itself when it is the record stored for its bare jid, else null: validates
  // pointers handed back by the user interface.
  [[nodiscard]] Buddy* FindBuddyOf(const Buddy* buddy) const;
  [[nodiscard]] Group* FindGroup(const std::string& name) const;
  [[nodiscard]] MucRecord* FindMucRecord(const std::string& jid_text) const;
  [[nodiscard]] std::vector<Buddy*> GetBuddies() const;  // bare-jid order, own record included
  [[nodiscard]] std::vector<Group*> GetGroups(bool include_unnamed) const;
  // Name order, without the unnamed group, recent contacts and strangers.
  [[nodiscard]] std::vector<Group*> GetUserGroups() const;
  // Name order, only groups that are not system groups.
  [[nodiscard]] std::vector<Group*> GetGroupsOfBuddy(const Buddy* buddy) const;
  [[nodiscard]] std::vector<MucRecord*> GetMucRecords() const;  // bare-jid order
  [[nodiscard]] Buddy* GetSelf() const { return self_; }        // set by Load
  [[nodiscard]] bool IsBlacklisted(const Buddy* buddy) const;
  [[nodiscard]] bool IsStranger(const Buddy* buddy) const;
  [[nodiscard]] bool IsStrangerJid(const net::Jid& jid) const;
  [[nodiscard]] bool IsFriend(const Buddy* buddy) const;

  // --- Groups ---
  // A new empty group; null when the name exists.
  Group* AddGroup(const std::string& name);
  Group* GetOrAddGroup(const std::string& name);
  Group* GetRecentContactsGroup() { return GetOrAddGroup(kRecentContactsGroup); }
  Group* GetStrangersGroup() { return GetOrAddGroup(kStrangersGroup); }
  Group* GetMyFriendsGroup() { return GetOrAddGroup(kMyFriendsGroup); }
  Group* GetBlacklistGroup() { return GetOrAddGroup(kBlacklistGroup); }
  // Only a group without members.
  bool RemoveGroup(const std::string& name);
  // Only an existing group without members, to a name no group has.
  bool RenameGroup(const std::string& old_name, const std::string& new_name);
  // SetBuddyGroups deletes a marked group once its last member left it.
  bool MarkGroupForRemoval(const std::string& name);

  // --- Buddies ---
  bool MoveBuddyToGroup(Buddy* buddy, const std::string& name);
  bool MoveToBlacklist(Buddy* buddy);
  bool MoveToStrangers(Buddy* buddy);
  bool MoveToDefaultGroup(Buddy* buddy);
  // Applies a roster item's groups.
  bool SetBuddyGroups(Buddy* buddy, const std::vector<std::string>& names);
  // Stores a copy of a record whose jid the model does not know; null when it knows it.
  Buddy* AddBuddy(const Buddy& record, const std::vector<std::string>& names);
  Buddy* AddBuddyWithGroup(const Buddy& record, const std::string& name);
  Buddy* AddBuddyInGroup(const net::Jid& jid, const std::string& name);
  Buddy* EnsureBuddyInGroup(const net::Jid& jid, const std::string& name);
  Buddy* GetOrAddBuddy(const std::string& jid_text);
  Buddy* GetOrAddBuddyByJid(const net::Jid& jid);
  Buddy* GetOrAddStranger(const std::string& jid_text);
  Buddy* GetOrCreateBuddy(const net::Jid& jid);
  // Merges a record built from a roster item or a profile reply; false when nothing changed.
  bool MergeBuddy(const Buddy& record);
  // Copies every value of the record but the jid into the stored one.
  bool UpdateBuddy(const Buddy& record);

  // --- Recent contacts (at most 10, by the time of the last chat) ---
  bool AddRecentContact(Buddy* buddy);
  bool RemoveRecentContact(Buddy* buddy);
  void ClearRecentContacts();
  void ClearStrangers();

  // --- Group-chat rooms ---
  MucRecord* AddOrUpdateMucRecord(const net::Jid& room, const std::string& text, bool listed);
  bool SetMucSubject(const net::Jid& room, const std::string& text);
  bool SetMucTitle(const net::Jid& room, const std::string& text);
  bool RemoveMucParticipant(const net::Jid& room, const std::string& participant);
  bool RemoveMucRecord(MucRecord* room);
  bool RemoveMucRoomByJid(const net::Jid& room);

  // --- The account database (contacts and rooms) ---
  bool Load();
  bool Flush();
  // Writes the model when it changed, then frees every record.
  void FlushIfDirty();
  [[nodiscard]] bool IsDirty() const { return dirty_; }
  [[nodiscard]] const std::string& GetFeedDbPath() const { return feed_db_path_; }
  // Opens one of the account's files with the key, three tries; null when all failed.
  [[nodiscard]] std::unique_ptr<SQLite::Database> OpenDbFile(const std::string& path) const;
  [[nodiscard]] std::unique_ptr<SQLite::Database> OpenFeedDb() const;
  // The same opening of the feed database for another thread.
  [[nodiscard]] DbFileOpener GetFeedDbOpener() const;
  // Creates or upgrades the feed database; errors of opening or keying reach the caller.
  static bool FeedDb(const std::string& path, const std::string& key);

  // --- Chat history ---
  void AddHistory(const Message& message);
  [[nodiscard]] int GetHistroyCount(const std::string& jid_text, int type);
  [[nodiscard]] bool HasHistory(const std::string& jid_text, int type);
  bool RemoveHistory(const std::string& jid_text);
  // The newest stored message with the sender, addressee, type and body of `message`.
  bool RemoveSentMessage(const Message& message);
  // Newest first; count 0 loads every message of the type.
  bool LoadHistory(const std::string& jid_text, std::vector<Message>& out, int type, int offset,
                   int count);

  // --- Recent "@" mentions ---
  void GetRecentAtBuddys();
  void AddRecentAtBuddys(const std::multimap<int64_t, std::string>& list);
  void AddRecentAtBuddy(const std::string& uid);
  [[nodiscard]] std::vector<Buddy*> GetRecentAtBuddyList();

  // Seconds since 1970; tests replace the clock to step over the time windows.
  void SetClockForTesting(std::function<int64_t()> now) { now_ = std::move(now); }

  sigslot::signal0<> SignalSelfChanged;
  sigslot::signal2<Buddy*, DataChangeType> SignalBuddyChanged;
  sigslot::signal2<Group*, DataChangeType> SignalGroupChanged;
  sigslot::signal3<Buddy*, Group*, DataChangeType> SignalBuddyGroupChanged;
  sigslot::signal2<MucRecord*, DataChangeType> SignalMucChanged;

 private:
  [[nodiscard]] std::string AccountPath() const;
  [[nodiscard]] std::unique_ptr<SQLite::Database> OpenAccountDb() const;
  [[nodiscard]] int64_t Now() const { return now_(); }
  Buddy* InsertBuddy(std::unique_ptr<Buddy> buddy);
  void RemoveFromGroup(Buddy* buddy, Group* group, bool signal);
  void EraseGroup(const std::string& name);
  void RaiseChanged(Buddy* buddy);
  // Signals a change of a known room, then applies it; false for a room the model lacks.
  bool ChangeRoom(const net::Jid& room_jid, const std::function<void(MucRecord&)>& change);
  void LoadModel(SQLite::Database& db);
  void FreeModel();

  std::string key_;  // uid + the common database key; never logged
  std::string account_jid_;
  Buddy* self_ = nullptr;
  std::set<std::string> pending_removal_;
  // The recent-mention list: time in seconds → jid text, oldest first.
  std::multimap<int64_t, std::string> recent_at;
  bool at_stamp_pending = true;
  int64_t at_save_stamp = 0;
  std::vector<Buddy*> at_answer;
  std::string feed_db_path_;
  std::map<std::string, std::unique_ptr<Buddy>> buddies_;
  std::map<std::string, std::unique_ptr<MucRecord>> rooms_;
  std::map<std::string, std::unique_ptr<Group>> groups_;
  bool dirty_ = false;
  std::function<int64_t()> now_;
};

}  // namespace jwtalk
