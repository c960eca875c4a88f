#pragma once

#include "chat/chat_views.h"
#include "net/jid.h"

#include <map>
#include <memory>
#include <string>

namespace jwtalk {

// Member states of a group chat (the members present are kept apart, in `members`).
enum MemberState : int {
  kMemberInvited = 0,
  kMemberPresent = 1,
  kMemberRemoved = 2,
  kMemberLeft = 3,
  kMemberWebOnly = 4,
  kMemberOffline = 5,
  kMemberNoGroupChat = 6,
};

// Group types of a group chat.
enum GroupType : int {
  kOrganizationRoom = 1,
  kStartedRoom = 2,
  kCountedRoom = 3,
  kSavedRoom = 4,
};

// One peer or room of the chat session, kept from its first message to the end of the session.
class Conversation {
 public:
  enum Kind : int { kOneToOne = 1, kGroupChat = 2 };
  Conversation(int conversation_kind, const net::Jid& peer) : kind(conversation_kind), jid(peer) {}

  // A member present under a nick: 1 when new, -1 when the nick was known, else its nick
  // count. Any other state takes the nick away (0 when the member is gone then).
  int SetMember(const std::string& member, int state, const std::string& nick,
                const std::string& text);
  // -1 when the member is not present, the nicks left when some remain and the nick is not
  // the user's own, else 0 after removing the member.
  int RemoveMemberNick(const std::string& member, const std::string& nick);
  void SetMemberAffiliation(const std::string& member, int value);
  [[nodiscard]] int GetMemberAffiliation(const std::string& member) const;
  // The real jid the room gave with the nick, else the member's jid; empty when nobody uses
  // the nick.
  [[nodiscard]] std::string MemberJidForNick(const std::string& nick) const;
  // A one-to-one chat becomes the group chat of the room jid (with the user's nick).
  void ConvertToGroup(const std::string& room_with_nick);
  void ClearMembers();
  [[nodiscard]] std::string GetJidText() const { return jid.BareJid().Str(); }
  [[nodiscard]] bool IsGroup() const { return kind != kOneToOne; }

  struct Member {
    std::map<std::string, std::string> nicks;  // nick → the text recorded with it
    int affiliation = 0;
  };

  int kind;
  std::string topic = "(单击编辑会话主题)";
  net::Jid jid;
  bool disabled = false;
  bool owner = false;
  bool admin = false;
  int group_type = kStartedRoom;
  std::map<std::string, Member> members;
  std::map<std::string, int> member_states;
  std::unique_ptr<ChatWindowView> window;
  bool member_list_received = false;
};

}  // namespace jwtalk
