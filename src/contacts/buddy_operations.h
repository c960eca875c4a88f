#pragma once

#include <functional>
#include <string>

namespace jwtalk {
class Buddy;
}  // namespace jwtalk

namespace contacts {

class ContactsClient;

// A live buddy row's buddy and the group it is shown under (null in flat lists).
struct BuddyTarget {
  ContactsClient& client;
  jwtalk::Buddy& buddy;
  const std::string* group;
};

// What a command keeps of its row: the jid and the group's name. The row may be gone when the
// command runs (a menu or a question outlives it); the buddy and group are looked up again
// then, and a buddy or group that went runs nothing.
class BuddyHandle {
 public:
  BuddyHandle(ContactsClient* client, const jwtalk::Buddy& buddy, const std::string* group);
  // Runs `op` on the buddy and group as they are now.
  void Run(const std::function<void(const BuddyTarget&)>& op) const;
  // `op` as a command action.
  [[nodiscard]] std::function<void()> Bind(void (*op)(const BuddyTarget&)) const;

 private:
  ContactsClient* client_;
  std::string jid_;
  std::string group_;
  bool has_group_;
};

// The buddy operations of the rows' commands and drops.
void StartChat(const BuddyTarget& t);
void OpenProfile(const BuddyTarget& t);
void RefreshPhoto(const BuddyTarget& t);
void ViewNewsfeed(const BuddyTarget& t);
void AddFriend(const BuddyTarget& t);
void Unfriend(const BuddyTarget& t);
void MoveToBlacklist(const BuddyTarget& t);
void RemoveFromBlacklist(const BuddyTarget& t);
// Into the ordinary group `target`, keeping the row's own group when `copy`.
void CopyOrMoveToGroup(const BuddyTarget& t, const std::string& target, bool copy);
void RemoveFromGroup(const BuddyTarget& t);
void ClearFromRecent(const BuddyTarget& t);
void ClearFromStrangers(const BuddyTarget& t);

// "Show the high defination picture(&H)": the head size between 30 and 50.
void ToggleHeadSize(ContactsClient& client);
// The user id of a buddy: its jid's node, a negated number, with the sign inverted.
[[nodiscard]] int64_t UserIdOf(const jwtalk::Buddy& buddy);

}  // namespace contacts
