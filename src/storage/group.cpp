/*
 * Counts a group's online members by their non-zero GetShow and matches names against the reserved
 * ones, of which the empty name is one.
 */
#include "storage/group.h"

#include "storage/buddy.h"

namespace jwtalk {

int Group::CountOnline() const {
  int online = 0;
  for (const Buddy* buddy : members) {
    if (buddy->GetShow() != 0) {
      ++online;
    }
  }
  return online;
}

bool IsSystemGroup(const std::string& name) {
  return name == kStrangersGroup || name == kUnnamedGroup || name == kRecentContactsGroup ||
         name == kBlacklistGroup;
}

}  // namespace jwtalk
