/*
 * Keeps track of who is in a chat and passes changes on to its window, if there is one. One jid
 * can be present under several nicks, so members maps a jid to its nicks, while member_states
 * holds the state of jids that are not present; SetMember moves a jid between the two. The window
 * hears of a jid's arrival or departure, not of its further nicks.
 */
#include "chat/conversation.h"

namespace jwtalk {

int Conversation::SetMember(const std::string& member, int state, const std::string& nick,
                            const std::string& text) {
  if (state == kMemberPresent) {
    member_states.erase(member);
    const auto found = members.find(member);
    if (found == members.end()) {
      members[member].nicks.emplace(nick, text);
      if (window) {
        (void)window->SetMember(member, kMemberPresent);
      }
      return 1;
    }
    if (!found->second.nicks.emplace(nick, text).second) {
      return -1;
    }
    return static_cast<int>(found->second.nicks.size());
  }
  const auto found = members.find(member);
  if (found != members.end()) {
    found->second.nicks.erase(nick);
    // With nicks a and b, losing a returns 1 and records no state. Losing the user's own nick (the
    // resource of jid) removes the member even if other nicks remain.
    if (!found->second.nicks.empty() && nick != jid.resource()) {
      return static_cast<int>(found->second.nicks.size());
    }
    members.erase(found);
  }
  member_states[member] = state;
  if (window) {
    (void)window->SetMember(member, state);
  }
  return 0;
}

// Unlike SetMember, this records no state for a removed member and does not tell the window.
int Conversation::RemoveMemberNick(const std::string& member, const std::string& nick) {
  const auto found = members.find(member);
  if (found == members.end()) {
    return -1;
  }
  found->second.nicks.erase(nick);
  if (!found->second.nicks.empty() && nick != jid.resource()) {
    return static_cast<int>(found->second.nicks.size());
  }
  members.erase(found);
  return 0;
}

void Conversation::SetMemberAffiliation(const std::string& member, int value) {
  const auto found = members.find(member);
  if (found != members.end()) {
    found->second.affiliation = value;
  }
}

int Conversation::GetMemberAffiliation(const std::string& member) const {
  const auto found = members.find(member);
  // 0 stands both for an unknown member and for one whose affiliation was not set.
  return found == members.end() ? 0 : found->second.affiliation;
}

std::string Conversation::MemberJidForNick(const std::string& nick) const {
  for (const auto& [member, record] : members) {
    const auto found = record.nicks.find(nick);
    if (found != record.nicks.end()) {
      return found->second.empty() ? member : found->second;
    }
  }
  return {};
}

void Conversation::ConvertToGroup(const std::string& room_with_nick) {
  if (kind != kOneToOne) {
    return;
  }
  // Kind and jid change before the window is told, so it already finds a group chat when it
  // switches layout.
  kind = kGroupChat;
  jid = net::Jid(room_with_nick);
  if (window) {
    window->SwitchToGroupLayout();
  }
}

void Conversation::ClearMembers() {
  members.clear();
  member_states.clear();
  if (window && IsGroup()) {
    window->ClearMembers();
  }
}

}  // namespace jwtalk
