#pragma once

#include <string>

namespace contacts {

// The kind of a group row, also its sort value: ordinary groups first, then the special ones.
enum GroupKind : int {
  kOrdinaryGroup = 0,
  kMyFriends = 1,
  kStrangers = 2,
  kRecent = 3,
  kBlacklist = 4
};

[[nodiscard]] GroupKind GroupKindOf(const std::string& name);
// True for the special names and "我的好友": names a user may not give a group.
[[nodiscard]] bool IsReservedGroupName(const std::string& name);
// A group name cut to `max_chars` code points (never inside a surrogate pair).
[[nodiscard]] std::string CutGroupName(const std::string& utf8, int max_chars);
// Leading and trailing blanks (space, tab, line feed, vertical tab, form feed, return) off.
[[nodiscard]] std::string TrimBlanks(const std::string& text);

}  // namespace contacts
