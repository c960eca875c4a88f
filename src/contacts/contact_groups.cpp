/*
 * Matches group names exactly against the special ones, and cuts or trims text, keeping no state
 * between calls.
 */
#include "contacts/contact_groups.h"

#include "storage/group.h"

#include <QString>

namespace contacts {

GroupKind GroupKindOf(const std::string& name) {
  if (name == jwtalk::kMyFriendsGroup) return kMyFriends;
  if (name == jwtalk::kStrangersGroup) return kStrangers;
  if (name == jwtalk::kRecentContactsGroup) return kRecent;
  if (name == jwtalk::kBlacklistGroup) return kBlacklist;
  return kOrdinaryGroup;
}

bool IsReservedGroupName(const std::string& name) {
  return jwtalk::IsSystemGroup(name) || name == jwtalk::kMyFriendsGroup;
}

std::string CutGroupName(const std::string& utf8, int max_chars) {
  const QString text = QString::fromStdString(utf8);
  int units = 0;
  for (int chars = 0; units < text.size() && chars < max_chars; ++chars) {
    // A high surrogate takes the unit after it along as one character: an emoji plus "ab" cut to 2
    // keeps the emoji and "a", 3 units.
    units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
  }
  return text.left(units).toStdString();
}

std::string TrimBlanks(const std::string& text) {
  constexpr char kBlanks[] = " \t\n\v\f\r";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) {
    return {};
  }
  // A non-blank exists here, so the second search succeeds: " a b " has first 1 and last 3,
  // keeping 3 characters.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace contacts
