/*
 * Carries out what the commands of contact rows ask for: chats, pages, roster requests, blacklist
 * and group changes. A command holds a BuddyHandle; its Run looks the buddy and group up again and
 * passes them, as a BuddyTarget, to one operation. Operations post requests through the client,
 * change the local model, or both. They use the data manager without a null check, which Run has
 * made before them.
 */
#include "contacts/buddy_operations.h"

#include "config/user_config_manager.h"
#include "contacts/contact_groups.h"
#include "contacts/contacts_client.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"

#include <algorithm>
#include <charconv>

namespace contacts {

namespace {

jwtalk::DataManager* ModelOf(const BuddyTarget& t) { return t.client.GetDataManager(); }

std::vector<std::string> OrdinaryGroupsOf(jwtalk::DataManager& model, const jwtalk::Buddy& buddy) {
  std::vector<std::string> names;
  for (const jwtalk::Group* group : model.GetGroupsOfBuddy(&buddy)) {
    names.push_back(group->name);
  }
  return names;
}

void PostSetGroups(const BuddyTarget& t, std::vector<std::string> groups) {
  t.client.PostRoster(kRosterSetMessage, {t.buddy.jid.Str(), t.buddy.GetDisplayName(),
                                          std::move(groups), RosterRequest::kSetGroups});
}

// Sends the full list as the model now has it, so the model must be changed before this is called.
void PostWholeBlacklist(const BuddyTarget& t) {
  jwtalk::DataManager* model = ModelOf(t);
  std::vector<std::string> jids;
  for (const jwtalk::Buddy* member : model->GetBlacklistGroup()->GetMembers()) {
    jids.push_back(member->jid.Str());
  }
  t.client.PostBlacklist(jids);
}

}  // namespace

BuddyHandle::BuddyHandle(ContactsClient* client, const jwtalk::Buddy& buddy,
                         const std::string* group)
    : client_(client),
      jid_(buddy.jid.Str()),
      group_(group != nullptr ? *group : std::string()),
      has_group_(group != nullptr) {}

void BuddyHandle::Run(const std::function<void(const BuddyTarget&)>& op) const {
  jwtalk::DataManager* model = client_ != nullptr ? client_->GetDataManager() : nullptr;
  jwtalk::Buddy* buddy = model != nullptr ? model->GetBuddy(jid_) : nullptr;
  if (buddy == nullptr) {
    return;
  }
  const std::string* group = nullptr;
  // has_group_ tells a flat-list row from a row under a group; in the second case a buddy who has
  // left that group runs nothing.
  if (has_group_) {
    const jwtalk::Group* found = model->FindGroup(group_);
    if (found == nullptr || !found->HasBuddy(buddy)) {
      return;
    }
    group = &found->name;
  }
  op(BuddyTarget{*client_, *buddy, group});
}

std::function<void()> BuddyHandle::Bind(void (*op)(const BuddyTarget&)) const {
  return [handle = *this, op] { handle.Run(op); };
}

// "-123" gives 123. An empty node, trailing characters as in "-12a", or a number beyond 64 bits
// gives 0.
int64_t UserIdOf(const jwtalk::Buddy& buddy) {
  const std::string node = buddy.jid.node();
  int64_t value = 0;
  const auto [end, error] = std::from_chars(node.data(), node.data() + node.size(), value);
  if (error != std::errc() || end != node.data() + node.size()) {
    return 0;
  }
  return -value;
}

void StartChat(const BuddyTarget& t) { t.client.OpenChatWith(t.buddy); }

void OpenProfile(const BuddyTarget& t) {
  t.client.OpenWebPage(t.client.GetWebSite() + "/" + std::to_string(UserIdOf(t.buddy)));
}

void RefreshPhoto(const BuddyTarget& t) { t.client.RequestVCard(t.buddy); }

void ViewNewsfeed(const BuddyTarget& t) {
  t.client.ShowUserFeeds(UserIdOf(t.buddy), t.buddy.GetDisplayName());
}

void AddFriend(const BuddyTarget& t) {
  RosterRequest request;
  request.jid = t.buddy.jid.Str();
  request.operation = RosterRequest::kAskFriendship;
  t.client.PostRoster(kRosterAskMessage, request);
}

void Unfriend(const BuddyTarget& t) {
  RosterRequest request;
  request.jid = t.buddy.jid.Str();
  request.operation = RosterRequest::kRemove;
  t.client.PostRoster(kRosterSetMessage, request);
  ModelOf(t)->MoveToStrangers(&t.buddy);
}

void MoveToBlacklist(const BuddyTarget& t) {
  ModelOf(t)->MoveToBlacklist(&t.buddy);
  PostWholeBlacklist(t);
}

void RemoveFromBlacklist(const BuddyTarget& t) {
  ModelOf(t)->MoveToStrangers(&t.buddy);
  PostWholeBlacklist(t);
}

// The request replaces the whole group list. For a buddy in A and B shown under A, a move to C
// posts B and C, a copy posts A, B and C. A row without a group can only be copied, since there is
// nothing to leave.
void CopyOrMoveToGroup(const BuddyTarget& t, const std::string& target, bool copy) {
  jwtalk::DataManager* model = ModelOf(t);
  if (model->FindGroup(target) == nullptr || jwtalk::IsSystemGroup(target)) {
    return;
  }
  if (t.group != nullptr) {
    if (*t.group == target || jwtalk::IsSystemGroup(*t.group)) {
      return;
    }
  } else if (!copy) {
    return;
  }
  std::vector<std::string> groups;
  // The friends group is posted as an empty list, so going there drops every ordinary group.
  if (target != jwtalk::kMyFriendsGroup) {
    for (const std::string& name : OrdinaryGroupsOf(*model, t.buddy)) {
      const bool own = !copy && t.group != nullptr && name == *t.group;
      if (!own && name != target && name != jwtalk::kMyFriendsGroup) {
        groups.push_back(name);
      }
    }
    groups.push_back(target);
  }
  PostSetGroups(t, std::move(groups));
}

// Removing from A a buddy in A and B posts B; removing from the last group posts an empty list.
void RemoveFromGroup(const BuddyTarget& t) {
  if (t.group == nullptr) {
    return;
  }
  std::vector<std::string> groups;
  if (*t.group != jwtalk::kMyFriendsGroup) {
    for (const std::string& name : OrdinaryGroupsOf(*ModelOf(t), t.buddy)) {
      if (name != *t.group) {
        groups.push_back(name);
      }
    }
  }
  PostSetGroups(t, std::move(groups));
}

void ClearFromRecent(const BuddyTarget& t) { ModelOf(t)->RemoveRecentContact(&t.buddy); }

void ClearFromStrangers(const BuddyTarget& t) { ModelOf(t)->MoveToDefaultGroup(&t.buddy); }

// An unset size counts as 30 and becomes 50; anything above 30, such as 80, goes back to 30.
// BuddyTree picks the change up from the configuration's signal.
void ToggleHeadSize(ContactsClient& client) {
  jwtalk::UserConfigManager& config = client.GetUserConfig();
  int size = 30;
  if (!config.GetUserValue("buddytree.headsize", size)) {
    size = 30;
  }
  config.SetUserValue("buddytree.headsize", std::string(size > 30 ? "30" : "50"));
}

}  // namespace contacts
