// The in-memory contact model of DataManager: lookups and the operations that change buddies,
// groups and rooms, with their signals in the order the views rely on.
#include "storage/data_manager.h"
#include "storage/jid_convert.h"

#include <algorithm>

namespace jwtalk {

// --- Lookups ---

Buddy* DataManager::GetBuddy(const std::string& jid_text) const {
  return FindBuddy(net::Jid(jid_text));
}

// Lookup goes by BareJidText, the form InsertBuddy uses as key. The model keeps ownership; the
// pointer is good until FreeModel.
Buddy* DataManager::FindBuddy(const net::Jid& jid) const {
  const auto it = buddies_.find(BareJidText(jid));
  return it == buddies_.end() ? nullptr : it->second.get();
}

// Checks identity, not just the jid: a copy of a stored buddy has the same jid but another address
// and gives nullptr. The jid is read through the pointer, so the object must still be alive.
Buddy* DataManager::FindBuddyOf(const Buddy* buddy) const {
  if (buddy == nullptr) {
    return nullptr;
  }
  Buddy* stored = FindBuddy(buddy->jid);
  return stored == buddy ? stored : nullptr;
}

Group* DataManager::FindGroup(const std::string& name) const {
  const auto it = groups_.find(name);
  return it == groups_.end() ? nullptr : it->second.get();
}

// The text is used as the key unchanged, unlike in GetBuddy, so callers convert with BareJidText
// first.
MucRecord* DataManager::FindMucRecord(const std::string& jid_text) const {
  const auto it = rooms_.find(jid_text);
  return it == rooms_.end() ? nullptr : it->second.get();
}

std::vector<Buddy*> DataManager::GetBuddies() const {
  std::vector<Buddy*> all;
  all.reserve(buddies_.size());
  for (const auto& [jid, buddy] : buddies_) {
    all.push_back(buddy.get());
  }
  return all;
}

// Returns a list of its own, so callers can walk it while slots add groups to groups_. A group
// erased meanwhile would leave a dangling pointer in it.
std::vector<Group*> DataManager::GetGroups(bool include_unnamed) const {
  std::vector<Group*> all;
  for (const auto& [name, group] : groups_) {
    if (include_unnamed || !name.empty()) {
      all.push_back(group.get());
    }
  }
  return all;
}

std::vector<Group*> DataManager::GetUserGroups() const {
  std::vector<Group*> user;
  for (const auto& [name, group] : groups_) {
    // The blacklist and my-friends groups are not filtered out and count as user groups here.
    if (!name.empty() && name != kRecentContactsGroup && name != kStrangersGroup) {
      user.push_back(group.get());
    }
  }
  return user;
}

std::vector<Group*> DataManager::GetGroupsOfBuddy(const Buddy* buddy) const {
  std::vector<Group*> of;
  for (const auto& [name, group] : groups_) {
    if (!IsSystemGroup(name) && group->HasBuddy(buddy)) {
      of.push_back(group.get());
    }
  }
  return of;
}

std::vector<MucRecord*> DataManager::GetMucRecords() const {
  std::vector<MucRecord*> all;
  all.reserve(rooms_.size());
  for (const auto& [jid, room] : rooms_) {
    all.push_back(room.get());
  }
  return all;
}

bool DataManager::IsBlacklisted(const Buddy* buddy) const {
  const Group* blacklist = FindGroup(kBlacklistGroup);
  return blacklist != nullptr && blacklist->HasBuddy(buddy);
}

// Members of the unnamed group count as strangers as well, so ClearStrangers does not turn anybody
// into a friend.
bool DataManager::IsStranger(const Buddy* buddy) const {
  const Group* strangers = FindGroup(kStrangersGroup);
  const Group* unnamed = FindGroup(kUnnamedGroup);
  return (strangers != nullptr && strangers->HasBuddy(buddy)) ||
         (unnamed != nullptr && unnamed->HasBuddy(buddy));
}

bool DataManager::IsStrangerJid(const net::Jid& jid) const {
  const Buddy* buddy = FindBuddy(jid);
  // A jid the model does not know is a stranger too.
  return buddy == nullptr || IsStranger(buddy);
}

bool DataManager::IsFriend(const Buddy* buddy) const {
  // Decided by exclusion: a buddy who is in no group at all passes as a friend.
  return !IsStranger(buddy) && !IsBlacklisted(buddy);
}

// --- Groups ---

Group* DataManager::AddGroup(const std::string& name) {
  // The empty slot is placed first, so a Group is built only if the name is new. An existing name
  // gives nullptr, not the group; GetOrAddGroup is the call for that.
  auto [it, inserted] = groups_.emplace(name, nullptr);
  if (!inserted) {
    return nullptr;
  }
  it->second = std::make_unique<Group>(name);
  dirty_ = true;
  // The unnamed group is created without a signal.
  if (!name.empty()) {
    SignalGroupChanged(it->second.get(), kDataAdded);
  }
  return it->second.get();
}

Group* DataManager::GetOrAddGroup(const std::string& name) {
  if (Group* group = FindGroup(name)) {
    return group;
  }
  return AddGroup(name);
}

// Members are neither freed nor signalled, since a group holds plain pointers to records that
// buddies_ owns. RemoveGroup and SetBuddyGroups check for emptiness before they call this.
void DataManager::EraseGroup(const std::string& name) {
  const auto it = groups_.find(name);
  if (it == groups_.end()) {
    return;
  }
  // Receivers of the signal may still look at the group; it is freed only afterwards.
  std::unique_ptr<Group> group = std::move(it->second);
  groups_.erase(it);
  SignalGroupChanged(group.get(), kDataRemoved);
  dirty_ = true;
}

bool DataManager::RemoveGroup(const std::string& name) {
  const Group* group = FindGroup(name);
  if (group == nullptr || !group->members.empty()) {
    return false;
  }
  EraseGroup(name);
  return true;
}

bool DataManager::RenameGroup(const std::string& old_name, const std::string& new_name) {
  const auto it = groups_.find(old_name);
  // Only an empty group can be renamed, and the new name must be free. Renaming a group to its own
  // name therefore fails as well.
  if (it == groups_.end() || !it->second->members.empty() || groups_.count(new_name) != 0) {
    return false;
  }
  std::unique_ptr<Group> group = std::move(it->second);
  // A map key cannot be edited, so the entry is taken out and put back under the new name. The
  // Group object itself stays where it is, and pointers to it remain valid.
  groups_.erase(it);
  group->name = new_name;
  Group* renamed = group.get();
  groups_.emplace(new_name, std::move(group));
  dirty_ = true;
  SignalGroupChanged(renamed, kDataChanged);
  return true;
}

bool DataManager::MarkGroupForRemoval(const std::string& name) {
  if (FindGroup(name) == nullptr) {
    return false;
  }
  // Just leaves a mark; SetBuddyGroups erases the group once a buddy's leaving has emptied it.
  // Marking the same name twice returns false.
  return pending_removal_.insert(name).second;
}

// --- Buddies ---

void DataManager::RemoveFromGroup(Buddy* buddy, Group* group, bool signal) {
  // The removal runs whatever signal says, and a buddy who was not a member causes no signal.
  if (group->RemoveMember(buddy) && signal) {
    SignalBuddyGroupChanged(buddy, group, kDataRemoved);
  }
}

bool DataManager::MoveBuddyToGroup(Buddy* buddy, const std::string& name) {
  if (buddy == nullptr) {
    return false;
  }
  // The target is fetched or created before the groups are listed, so the walk below is sure to
  // meet it.
  Group* target = GetOrAddGroup(name);
  if (target == nullptr) {
    return false;
  }
  if (name == kStrangersGroup || name == kBlacklistGroup) {
    buddy->DropNonRoomResources();
  }
  // A slot may add groups; walk a snapshot so that the iteration stays valid.
  for (Group* group : GetGroups(/*include_unnamed=*/true)) {
    // The recent list is independent of the contact groups, so a move leaves it alone.
    if (group->name == kRecentContactsGroup) {
      continue;
    }
    if (group == target) {
      // A buddy already in the target is not signalled again. Joining the unnamed group is silent,
      // while leaving it is signalled like any other group.
      if (group->AddMember(buddy) && !name.empty()) {
        SignalBuddyGroupChanged(buddy, group, kDataAdded);
      }
    } else {
      RemoveFromGroup(buddy, group, /*signal=*/true);
    }
  }
  dirty_ = true;
  return true;
}

bool DataManager::MoveToBlacklist(Buddy* buddy) {
  // MoveBuddyToGroup itself rejects just null, so this check keeps records that are not in the
  // model out of its groups.
  return FindBuddyOf(buddy) != nullptr && MoveBuddyToGroup(buddy, kBlacklistGroup);
}

bool DataManager::MoveToStrangers(Buddy* buddy) {
  return FindBuddyOf(buddy) != nullptr && MoveBuddyToGroup(buddy, kStrangersGroup);
}

bool DataManager::MoveToDefaultGroup(Buddy* buddy) {
  return FindBuddyOf(buddy) != nullptr && MoveBuddyToGroup(buddy, kUnnamedGroup);
}

bool DataManager::SetBuddyGroups(Buddy* buddy, const std::vector<std::string>& names) {
  // The account's own record cannot be sorted into groups.
  if (FindBuddyOf(buddy) == nullptr || buddy == self_) {
    return false;
  }
  if (names.empty()) {
    return MoveBuddyToGroup(buddy, kMyFriendsGroup);
  }
  // These groups exclude all others, so they are honoured only as the sole name and handled as a
  // move.
  if (names.size() == 1 &&
      (names[0] == kStrangersGroup || names[0] == kBlacklistGroup || names[0].empty())) {
    return MoveBuddyToGroup(buddy, names[0]);
  }
  std::set<Group*> wanted;
  for (const std::string& name : names) {
    // In a longer list the special names are skipped: strangers plus "Work" ends in "Work" alone,
    // strangers plus blacklist leaves nothing and falls back to my friends. The my-friends name
    // given alone takes that path too.
    if (name == kMyFriendsGroup || name == kStrangersGroup || name.empty() ||
        name == kRecentContactsGroup || name == kBlacklistGroup) {
      continue;
    }
    Group* group = GetOrAddGroup(name);
    // The order of the tests matters: a group enters wanted even if the buddy is already a member,
    // otherwise the loop below would remove him from it. A name given twice fails the insert and
    // is not signalled twice.
    if (group != nullptr && wanted.insert(group).second && group->AddMember(buddy)) {
      SignalBuddyGroupChanged(buddy, group, kDataAdded);
    }
  }
  if (wanted.empty()) {
    return MoveBuddyToGroup(buddy, kMyFriendsGroup);
  }
  std::vector<std::string> to_delete;
  // Leaving comes after joining, so the wanted groups already hold the buddy when the first
  // removal is signalled.
  for (Group* group : GetGroups(/*include_unnamed=*/true)) {
    if (group->name == kRecentContactsGroup || wanted.count(group) != 0) {
      continue;
    }
    RemoveFromGroup(buddy, group, /*signal=*/true);
    // The mark is used up only when the group is really empty; with members left it waits for a
    // later change. Erasing is put off until after the loop, because the snapshot still holds the
    // pointers.
    if (group->members.empty() && pending_removal_.erase(group->name) != 0) {
      to_delete.push_back(group->name);
    }
  }
  for (const std::string& name : to_delete) {
    // Looked up again by name, as slots of the signals above may have removed the group or given
    // it members.
    const Group* group = FindGroup(name);
    if (group != nullptr && group->members.empty()) {
      EraseGroup(name);
    }
  }
  dirty_ = true;
  return true;
}

// Takes ownership but neither signals nor sets dirty_; that is left to callers such as AddBuddy,
// so records can be loaded quietly.
Buddy* DataManager::InsertBuddy(std::unique_ptr<Buddy> buddy) {
  auto [it, inserted] = buddies_.emplace(BareJidText(buddy->jid), nullptr);
  if (!inserted) {
    return nullptr;  // the jid is known: the new record is freed
  }
  it->second = std::move(buddy);
  return it->second.get();
}

Buddy* DataManager::AddBuddy(const Buddy& record, const std::vector<std::string>& names) {
  Buddy* buddy = InsertBuddy(std::make_unique<Buddy>(record));
  if (buddy == nullptr) {
    return nullptr;
  }
  // Groups are set before the buddy is announced, so receivers of SignalBuddyChanged find him in
  // place. The group signals thus arrive first. For a known jid the call has ended above, with the
  // stored record untouched.
  SetBuddyGroups(buddy, names);
  dirty_ = true;
  SignalBuddyChanged(buddy, kDataAdded);
  return buddy;
}

Buddy* DataManager::AddBuddyWithGroup(const Buddy& record, const std::string& name) {
  return AddBuddy(record, {name});
}

Buddy* DataManager::AddBuddyInGroup(const net::Jid& jid, const std::string& name) {
  return AddBuddyWithGroup(Buddy(jid), name);
}

Buddy* DataManager::EnsureBuddyInGroup(const net::Jid& jid, const std::string& name) {
  Buddy* buddy = FindBuddy(jid);
  if (buddy == nullptr) {
    return AddBuddyInGroup(jid, name);
  }
  // This is a move: an existing buddy leaves his other groups, apart from the recent list.
  MoveBuddyToGroup(buddy, name);
  return buddy;
}

Buddy* DataManager::GetOrAddBuddy(const std::string& jid_text) {
  return GetOrAddBuddyByJid(net::Jid(jid_text));
}

Buddy* DataManager::GetOrAddBuddyByJid(const net::Jid& jid) {
  if (Buddy* buddy = FindBuddy(jid)) {
    return buddy;
  }
  // An unknown jid goes into the unnamed group here, but into the strangers group in
  // GetOrCreateBuddy.
  return AddBuddyInGroup(jid, kUnnamedGroup);
}

Buddy* DataManager::GetOrAddStranger(const std::string& jid_text) {
  return GetOrCreateBuddy(net::Jid(jid_text));
}

Buddy* DataManager::GetOrCreateBuddy(const net::Jid& jid) {
  Buddy* buddy = FindBuddy(jid);
  if (buddy == nullptr) {
    return AddBuddyInGroup(jid, kStrangersGroup);
  }
  const Group* unnamed = FindGroup(kUnnamedGroup);
  // A buddy known just through the unnamed group is lifted into the strangers group; one from
  // another group stays where he is.
  if (unnamed != nullptr && unnamed->HasBuddy(buddy)) {
    MoveBuddyToGroup(buddy, kStrangersGroup);
  }
  return buddy;
}

// Common end of MergeBuddy and UpdateBuddy, called after their group signals: the model's signal
// goes first, then the record's own, then the one for the account's own record.
void DataManager::RaiseChanged(Buddy* buddy) {
  SignalBuddyChanged(buddy, kDataChanged);
  buddy->emit();  // the record's own signal
  if (buddy == self_) {
    SignalSelfChanged();
  }
  dirty_ = true;
}

// Empty texts and kNoVip in the record mean no news and keep the stored value, so this call cannot
// clear status, photo or richstatus. UpdateBuddy can.
bool DataManager::MergeBuddy(const Buddy& record) {
  Buddy* buddy = FindBuddy(record.jid);
  if (buddy == nullptr) {
    return false;
  }
  bool changed = buddy->UpdateName(record.GetDisplayName());
  if (!record.photo.empty() && record.photo != buddy->photo) {
    buddy->photo = record.photo;
    changed = true;
  }
  if (!record.status.empty() && record.status != buddy->status) {
    buddy->SetStatusText(record.status);
    changed = true;
  }
  if (!record.richstatus.empty() && record.richstatus != buddy->richstatus) {
    buddy->richstatus = record.richstatus;
    changed = true;
  }
  if (record.vip != kNoVip && record.vip != buddy->vip) {
    buddy->vip = record.vip;
    changed = true;
  }
  // A different version, higher or lower, counts as a change by itself. With 5 stored, a record
  // with version 5 and equal values returns false without signals, while version 6 is stored and
  // signalled.
  if (record.version != buddy->version) {
    buddy->version = record.version;
  } else if (!changed) {
    return false;
  }
  for (Group* group : GetGroups(/*include_unnamed=*/true)) {
    if (group->HasBuddy(buddy)) {
      SignalBuddyGroupChanged(buddy, group, kDataChanged);
    }
  }
  RaiseChanged(buddy);
  return true;
}

bool DataManager::UpdateBuddy(const Buddy& record) {
  Buddy* buddy = FindBuddy(record.jid);
  if (buddy == nullptr) {
    return false;
  }
  const net::Jid stored_jid = buddy->jid;
  // The cast limits the assignment to the BuddyValues part, empty values included; what Buddy adds
  // to it stays. The stored jid is put back so that the record still fits its key in buddies_.
  static_cast<BuddyValues&>(*buddy) = record;
  buddy->jid = stored_jid;
  // Signals go out even if the values were equal, and unlike in MergeBuddy the unnamed group is
  // left out.
  for (Group* group : GetGroups(/*include_unnamed=*/false)) {
    if (group->HasBuddy(buddy)) {
      SignalBuddyGroupChanged(buddy, group, kDataChanged);
    }
  }
  RaiseChanged(buddy);
  return true;
}

// --- Recent contacts ---

bool DataManager::AddRecentContact(Buddy* buddy) {
  if (FindBuddyOf(buddy) == nullptr) {
    return false;
  }
  // The time is set before either signal, so receivers already read the new one.
  buddy->active_time = Now();
  Group* recent = GetRecentContactsGroup();
  if (recent->HasBuddy(buddy)) {
    SignalBuddyGroupChanged(buddy, recent, kDataChanged);
    return true;
  }
  // At the limit one member makes room for the newcomer. The one who goes keeps his active_time.
  while (recent->members.size() >= kMaxRecentContacts) {
    // The first of the members with the strictly smallest time goes, without a signal.
    const auto oldest = std::min_element(
        recent->members.begin(), recent->members.end(),
        [](const Buddy* a, const Buddy* b) { return a->active_time < b->active_time; });
    recent->members.erase(oldest);
  }
  recent->AddMember(buddy);
  SignalBuddyGroupChanged(buddy, recent, kDataAdded);
  return true;
}

bool DataManager::RemoveRecentContact(Buddy* buddy) {
  if (FindBuddyOf(buddy) == nullptr) {
    return false;
  }
  // Without the zero, LoadModel would offer the buddy for the recent list again.
  buddy->active_time = 0;
  RemoveFromGroup(buddy, GetRecentContactsGroup(), /*signal=*/true);
  return true;
}

void DataManager::ClearRecentContacts() {
  Group* recent = FindGroup(kRecentContactsGroup);
  if (recent == nullptr) {
    return;
  }
  for (Buddy* member : recent->members) {
    member->active_time = 0;
  }
  recent->members.clear();
  // The rooms stay in the model (they are the user's rooms, not only recent ones); they leave
  // the recent list by losing their chat time, and the views re-read them.
  for (const auto& [jid, room] : rooms_) {
    if (room->active_time != 0) {
      room->active_time = 0;
      SignalMucChanged(room.get(), kDataChanged);
    }
  }
  // The group was emptied above without member signals, so receivers learn of it through this one
  // removal. EraseGroup also sets dirty_.
  EraseGroup(kRecentContactsGroup);
}

void DataManager::ClearStrangers() {
  Group* strangers = FindGroup(kStrangersGroup);
  if (strangers == nullptr) {
    return;
  }
  for (Buddy* member : strangers->GetMembers()) {
    MoveToDefaultGroup(member);
  }
  // The group is fetched again because slots may have erased it during the moves, and it is erased
  // only if nobody has joined meanwhile.
  strangers = FindGroup(kStrangersGroup);
  if (strangers != nullptr && strangers->members.empty()) {
    EraseGroup(kStrangersGroup);
  }
}

// --- Rooms ---

MucRecord* DataManager::AddOrUpdateMucRecord(const net::Jid& room_jid, const std::string& text,
                                             bool listed) {
  const std::string key = BareJidText(room_jid);
  MucRecord* room = FindMucRecord(key);
  // A known room keeps its listed flag, whatever is passed now; the flag decides whether Flush
  // stores the room.
  if (room != nullptr) {
    SignalMucChanged(room, kDataChanged);  // before the change, as the views expect
  } else {
    auto record = std::make_unique<MucRecord>(room_jid);
    record->listed = listed;
    auto [it, inserted] = rooms_.emplace(key, std::move(record));
    if (!inserted) {
      return nullptr;
    }
    room = it->second.get();
    SignalMucChanged(room, kDataAdded);
  }
  // The meaning of text depends on listed: the title for a listed room, otherwise a participant to
  // add. A new room has been announced before either is set.
  if (listed) {
    room->UpdateTitle(text);
  } else {
    room->participants.insert(text);
  }
  dirty_ = true;
  return room;
}

bool DataManager::ChangeRoom(const net::Jid& room_jid,
                             const std::function<void(MucRecord&)>& change) {
  // Shared path of SetMucSubject and SetMucTitle; an unknown room gives false, with no signal and
  // without calling change.
  MucRecord* room = FindMucRecord(BareJidText(room_jid));
  if (room == nullptr) {
    return false;
  }
  SignalMucChanged(room, kDataChanged);  // before the change, as the views expect
  change(*room);
  dirty_ = true;
  return true;
}

bool DataManager::SetMucSubject(const net::Jid& room_jid, const std::string& text) {
  return ChangeRoom(room_jid, [&](MucRecord& room) { room.UpdateSubject(text); });
}

bool DataManager::SetMucTitle(const net::Jid& room_jid, const std::string& text) {
  return ChangeRoom(room_jid, [&](MucRecord& room) { room.UpdateTitle(text); });
}

bool DataManager::RemoveMucParticipant(const net::Jid& room_jid, const std::string& participant) {
  if (MucRecord* room = FindMucRecord(BareJidText(room_jid))) {
    room->participants.erase(participant);
  }
  return true;
}

bool DataManager::RemoveMucRecord(MucRecord* room) {
  if (room == nullptr) {
    return false;
  }
  const auto it = rooms_.find(BareJidText(room->jid));
  // As in FindBuddyOf, the address must match too, so a copy with the same jid cannot remove the
  // stored room.
  if (it == rooms_.end() || it->second.get() != room) {
    return false;
  }
  // Receivers of the signal may still hold the pointer; the record is freed afterwards.
  std::unique_ptr<MucRecord> removed = std::move(it->second);
  rooms_.erase(it);
  SignalMucChanged(removed.get(), kDataRemoved);
  return true;
}

bool DataManager::RemoveMucRoomByJid(const net::Jid& room_jid) {
  return RemoveMucRecord(FindMucRecord(BareJidText(room_jid)));
}

// Plain pointers go before what they point to: self_, at_answer and the groups refer to records
// that buddies_ owns, so buddies_ is cleared last. No signals are sent.
void DataManager::FreeModel() {
  self_ = nullptr;
  at_answer.clear();
  groups_.clear();
  rooms_.clear();
  buddies_.clear();
}

}  // namespace jwtalk
