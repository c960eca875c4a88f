#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace jwtalk {

class Buddy;

// A contact group of the contact model, owned by the DataManager; it points at buddies that the
// same manager owns. A buddy may be a member of several groups. UI thread only.
class Group {
 public:
  explicit Group(std::string group_name) : name(std::move(group_name)) {}

  [[nodiscard]] bool HasBuddy(const Buddy* buddy) const { return members.count(buddy) != 0; }
  bool AddMember(Buddy* buddy) { return members.insert(buddy).second; }
  bool RemoveMember(Buddy* buddy) { return members.erase(buddy) != 0; }
  [[nodiscard]] std::vector<Buddy*> GetMembers() const { return {members.begin(), members.end()}; }
  // Members with an online resource (shown beside the group's name).
  [[nodiscard]] int CountOnline() const;

  std::string name;                       // the key of the manager's group map
  std::set<Buddy*, std::less<>> members;  // by pointer value
};

// True for the groups the program keeps for itself: strangers, the unnamed group, recent
// contacts and the blacklist ("我的好友" is not one of them).
[[nodiscard]] bool IsSystemGroup(const std::string& name);

// The group names with a role of their own; compared as exact bytes.
inline constexpr char kMyFriendsGroup[] = "我的好友";
inline constexpr char kStrangersGroup[] = "陌生人";
inline constexpr char kRecentContactsGroup[] = "最近联系人";
inline constexpr char kBlacklistGroup[] = "黑名单";
inline constexpr char kUnnamedGroup[] = "";

}  // namespace jwtalk
