/*
 * Runs the chat session's side of group rooms: starting or joining a room, accepting invitations,
 * and turning the presences a room sends back into conversations, member rows and stored room
 * records. A join posts a presence and leaves a note under the room's bare JID: in pending_rooms_
 * for rooms the user starts, in joins_ for accepted invitations and retried nicks. The room's
 * answer reaches OnMucUserPresence, which retries a taken nick or passes the presence to
 * OnMemberAvailable or OnMemberGone. OnMemberAvailable uses up the pending note, finds or creates
 * the conversation, and only then sends the invitations.
 */
#include "appdata/translation_catalogue.h"
#include "chat/chat_jids.h"
#include "chat/chat_payloads.h"
#include "chat/chat_session.h"
#include "config/user_config_manager.h"
#include "net/logging.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"

#include <algorithm>
#include <ctime>

namespace jwtalk {
namespace {

// Any resource already on the room is dropped first: "r@s/old" with the nick "new" gives
// "r@s/new".
std::string RoomWithNick(const std::string& room, const std::string& nick) {
  return JoinJidResource(net::Jid(room).BareJid().Str(), nick);
}

}  // namespace

// The key is the bare JID, the form in which RetryJoin and OnMemberAvailable look the room up. A
// second entry for the same room replaces the first, with its topic and invitees.
void ChatSession::AddPendingRoom(const std::string& room, std::unique_ptr<PendingRoom> pending) {
  pending_rooms_[net::Jid(room).BareJid().Str()] = std::move(pending);
}

void ChatSession::StartGroupChat(const GroupChatParams& params) {
  // A room that already has a conversation only comes to the front, unless there is somebody to
  // invite: then the join goes out again, and the room's answer triggers the invitations in
  // OnMemberAvailable. Organization rooms and always_new skip this shortcut.
  if (!params.room.empty() && params.type != kOrganizationRoom && !params.always_new) {
    if (Conversation* existing = FindConversation(net::Jid(params.room))) {
      if (ChatWindowView* window = EnsureWindow(*existing)) {
        window->Activate(true);
      }
      if (params.invitees.empty()) {
        return;
      }
    }
  }
  auto pending = std::make_unique<PendingRoom>();
  pending->conversation = params.source;
  pending->topic = params.topic;
  pending->type = params.type;
  const std::string room = params.room.empty()
                               ? NewRoomJid(SelfUid(), static_cast<int64_t>(std::time(nullptr)))
                               : net::Jid(params.room).BareJid().Str();
  pending->invitees = params.invitees;
  // Only an entry spelled exactly like SelfJid() is erased here; SendInvitations compares bare
  // JIDs and so skips the user under other resources too.
  if (params.source != nullptr) {
    pending->invitees.erase(SelfJid().Str());
  }
  pending->jid = net::Jid(RoomWithNick(room, MakeNick(SelfDisplayName(), SelfUid(), 0)));
  // Copied first, because the move into AddPendingRoom leaves pending null.
  const std::string full = pending->jid.Str();
  AddPendingRoom(room, std::move(pending));
  JoinRoom(full);
}

// Entering a room means sending a presence to the room's JID with the wanted nick as its resource.
// A known conversation takes that JID at once, since SendPresenceToRooms sends to it and
// OnMemberGone compares its resource with the nick that leaves.
void ChatSession::JoinRoom(const std::string& room_with_nick) {
  const net::Jid target(room_with_nick);
  if (Conversation* conversation = FindConversation(target)) {
    conversation->jid = target;
  }
  const Buddy* self = GetSelfBuddy();
  // Only a show above 0 counts as available, the same limit SendInvitations applies to invitees.
  // Without a buddy for the user the show is 0.
  const int show = self != nullptr ? self->GetShow() : 0;
  net::Status status;
  status.jid = SelfJid();
  status.show = show;
  status.available = show > 0;
  status.to = room_with_nick;
  Post(MSG_PRESENCE_OUT, NewStatusMessageData(status));
}

// The status is this method's own copy: its `to` is rewritten for every room, so a value set by
// the caller is not used.
void ChatSession::SendPresenceToRooms(net::Status status) {
  // A presence sent to a room enters it: a room the user left or was removed from is skipped.
  for (const auto& [key, conversation] : conversations_) {
    if (conversation->IsGroup() && !conversation->disabled) {
      status.to = conversation->jid.Str();
      Post(MSG_PRESENCE_OUT, NewStatusMessageData(status));
    }
  }
}

void ChatSession::OnMucInvite(const MucInviteRequest& invite) {
  const Buddy* self = GetSelfBuddy();
  // Joining would send the room a presence, so an invisible user's invitations are dropped.
  if (self != nullptr && self->GetShow() == net::Status::kShowInvisible) {
    return;
  }
  net::LogLine(net::LogSeverity::kInfo) << "RECV INVITE FROM : " << invite.from;
  // Invitations are accepted without asking, so nobody blocked may invite.
  DataManager& data = client_.GetDataManager();
  const net::Jid inviter(invite.from);
  // An inviter may have no buddy entry; then the stranger setting alone decides.
  const Buddy* buddy = data.FindBuddy(inviter);
  if ((buddy != nullptr && data.IsBlacklisted(buddy)) ||
      (data.IsStrangerJid(inviter) && UserBool("chat.block-stranger"))) {
    return;
  }
  const net::Jid room = net::Jid(invite.room).BareJid();
  if (!room.IsValid()) {
    return;
  }
  // A room the user is in needs no second join. A disabled conversation does not count: the
  // invitation joins the room again, and OnMemberAvailable enables the conversation.
  if (const Conversation* conversation = FindConversation(room);
      conversation != nullptr && !conversation->disabled) {
    return;
  }
  const std::string nick = MakeNick(SelfDisplayName(), SelfUid(), 0);
  // The note marks a later nick conflict as the user's own join and tells OnMemberAvailable which
  // nick to create the conversation with. Clearing the retry count gives this join its full number
  // of attempts.
  joins_[room.Str()] = nick;
  nick_retries_.erase(room.Str());
  JoinRoom(RoomWithNick(room.Str(), nick));
}

// Answers a nick conflict with the next nick. `refused` is the room JID with the rejected nick as
// its resource, and the uid and attempt number are read back out of that nick.
void ChatSession::RetryJoin(const std::string& refused) {
  const net::Jid target(refused);
  const std::string room = target.BareJid().Str();
  const auto parts = ParseNick(target.resource());
  if (!parts || (joins_.count(room) == 0 && pending_rooms_.count(room) == 0)) {
    return;  // not a room the user is joining
  }
  // The first conflict creates the entry with 0. As the limit is checked before counting,
  // kMaxNickRetries further joins go out, and the conflict after the last of them drops both
  // notes.
  int& tries = nick_retries_[room];
  if (tries >= kMaxNickRetries) {
    net::LogLine(net::LogSeverity::kWarning)
        << "room " << room << ": every nick was taken, " << tries << " retries; not joined";
    joins_.erase(room);
    pending_rooms_.erase(room);
    return;
  }
  ++tries;
  joins_.erase(room);
  // A refused nick of attempt 0 leads to one of attempt 1, and so on.
  const std::string nick = MakeNick(SelfDisplayName(), parts->uid, parts->attempt + 1);
  joins_[room] = nick;
  const auto pending = pending_rooms_.find(room);
  if (pending != pending_rooms_.end()) {
    // The pending JID has to follow the nick: the conversation is created or converted from it,
    // and its resource later serves to recognise the user's own departure.
    pending->second->jid = net::Jid(RoomWithNick(room, nick));
  }
  JoinRoom(RoomWithNick(room, nick));
}

void ChatSession::OnMucUserPresence(const MucUserPresence& presence) {
  switch (presence.code) {
    case MucUserPresence::kPresence:
      break;
    case MucUserPresence::kConflict:
      net::LogLine(net::LogSeverity::kInfo) << "conflict room : " << presence.from.Str();
      RetryJoin(presence.from.Str());
      return;
    case MucUserPresence::kNotAllowed:
      net::LogLine(net::LogSeverity::kInfo) << "not allowed";
      return;
    case MucUserPresence::kWait:
      net::LogLine(net::LogSeverity::kInfo) << "server busy";
      return;
    default:
      net::LogLine(net::LogSeverity::kInfo) << "unknown error.";
      return;
  }
  // The member is identified by the real JID when the room reveals it, else by the uid inside the
  // nick. A nick that cannot be parsed ends the handling; one that parses without a uid is looked
  // up among the conversation's members.
  std::string uid = presence.jid.node();
  if (uid.empty()) {
    const auto parts = ParseNick(presence.from.resource());
    if (!parts) {
      return;
    }
    uid = parts->uid;
  }
  std::string member;
  if (!uid.empty()) {
    member = MakeChatJid(uid);
  } else if (const Conversation* conversation = FindConversation(presence.from)) {
    member = conversation->MemberJidForNick(presence.from.resource());
  }
  if (presence.unavailable) {
    OnMemberGone(presence, member);
  } else {
    OnMemberAvailable(presence, member);
  }
}

void ChatSession::OnMemberGone(const MucUserPresence& presence, const std::string& member) {
  const net::Jid room = presence.from.BareJid();
  net::LogLine(net::LogSeverity::kInfo) << "chat session " << room.Str() << " exit ROOM.";
  Conversation* conversation = FindConversation(room);
  if (conversation == nullptr || member.empty()) {
    return;
  }
  const std::string nick = presence.from.resource();
  // The user's own nick leaving ends the user's stay, also when the member list was already
  // cleared (a closed window clears it before the room answers the leave).
  const bool own_nick = nick == conversation->jid.resource();
  if (conversation->RemoveMemberNick(member, nick) != 0 && !own_nick) {
    return;
  }
  // 307 is the status code with which a multi-user chat room marks a kick. Without it the
  // departure is treated as the member's own.
  const bool removed = std::find(presence.status_codes.begin(), presence.status_codes.end(), 307) !=
                       presence.status_codes.end();
  ChatWindowView* window = conversation->window.get();
  DataManager& data = client_.GetDataManager();
  // The user's own departure disables the conversation but keeps it. Only a removal also deletes
  // the stored room.
  if (net::Jid(member).BareEquals(SelfJid())) {
    std::string notice = "You exit the chat.";
    if (removed) {
      notice = "You are out of the chat.";
      data.RemoveMucRoomByJid(room);
    }
    DisableGroup(*conversation, appdata::Translate(notice));
  } else if (removed) {
    if (window != nullptr) {
      window->ShowInfoLine(DisplayName(net::Jid(member)) +
                           appdata::Translate(" has been removed from the chat."));
    }
    conversation->SetMember(member, kMemberRemoved, nick, std::string());
    data.RemoveMucParticipant(room, member);
  } else if (IsGroupRoomJid(room)) {
    // In a group room an absent member still belongs to the room, so the row only turns offline
    // and no line is shown.
    conversation->SetMember(member, kMemberOffline, nick, std::string());
  } else {
    if (window != nullptr) {
      window->ShowInfoLine(DisplayName(net::Jid(member)) + appdata::Translate(" left this chat."));
    }
    conversation->SetMember(member, kMemberLeft, nick, std::string());
  }
  client_.UpdateMucPresence(presence);
}

void ChatSession::OnMemberAvailable(const MucUserPresence& presence, const std::string& member) {
  net::LogLine(net::LogSeverity::kInfo) << presence.from.Str() << " ENTER ROOM.";
  const net::Jid room = presence.from.BareJid();
  const std::string room_text = room.Str();
  const bool group_room = IsGroupRoomJid(room);
  int type = group_room ? kSavedRoom : kStartedRoom;
  DataManager& data = client_.GetDataManager();

  std::unique_ptr<PendingRoom> pending;
  if (const auto found = pending_rooms_.find(room_text); found != pending_rooms_.end()) {
    // Taken out of the map at once, so that the topic and invitations go out on one presence and
    // not again on the next member's.
    pending = std::move(found->second);
    pending_rooms_.erase(found);
  }
  bool open_window = false;
  Conversation* conversation = FindConversation(room);
  if (conversation != nullptr) {
    if (!conversation->IsGroup()) {
      return;
    }
    type = conversation->group_type;
  } else if (pending) {
    type = pending->type;
    Conversation* source = pending->conversation;
    const auto source_entry =
        source != nullptr ? conversations_.find(source->GetJidText()) : conversations_.end();
    if (source_entry != conversations_.end() && source_entry->second.get() == source) {
      // The conversation moves from the peer's key to the room's without being recreated, so its
      // window and the pointers to it stay valid.
      std::unique_ptr<Conversation> moved = std::move(source_entry->second);
      conversations_.erase(source_entry);
      moved->ConvertToGroup(pending->jid.Str());
      conversation = moved.get();
      conversations_[room_text] = std::move(moved);
    } else {
      open_window = type == kStartedRoom;
      conversation = CreateConversation(Conversation::kGroupChat, pending->jid);
    }
  } else if (const auto join = joins_.find(room_text); join != joins_.end()) {
    // The nick comes from the note and not from the presence, because the first presence may be
    // another member's.
    conversation = CreateConversation(Conversation::kGroupChat,
                                      net::Jid(RoomWithNick(room_text, join->second)));
    joins_.erase(join);
    nick_retries_.erase(room_text);
    if (type == kSavedRoom) {
      data.AddOrUpdateMucRecord(room, room.node(), true);
    }
  } else {
    conversation = CreateConversation(Conversation::kGroupChat, presence.from);
  }
  if (conversation == nullptr) {
    return;
  }
  conversation->group_type = type;
  if (conversation->disabled) {
    conversation->disabled = false;
    if (conversation->window) {
      conversation->window->SetAvailable(true, std::string());
    }
  }
  if (net::Jid(member).BareEquals(SelfJid())) {
    if (presence.affiliation == 1) {
      conversation->owner = true;
    } else if (presence.affiliation == 2) {
      conversation->admin = true;
    }
  }
  // A room of the started type that was joined by invitation gets no window here; only group rooms
  // and rooms the user just started do.
  if (!conversation->window && (group_room || open_window)) {
    if (ChatWindowView* window = EnsureWindow(*conversation)) {
      window->Activate(true);
    }
  }
  if (pending) {
    // Until now this was the source conversation or null; the invitees' rows belong in the room's
    // conversation.
    pending->conversation = conversation;
    SendInvitations(*pending);
    if (!pending->topic.empty() && conversation->window) {
      conversation->window->SetTopic(pending->topic);
      conversation->window->SendTopic();
    }
  }
  const std::string nick = presence.from.resource();
  const int added = conversation->SetMember(member, kMemberPresent, nick, presence.jid.Str());
  conversation->SetMemberAffiliation(member, presence.affiliation);
  // Only a result of 1 is announced, and only in rooms without a listed record.
  if (added == 1 && conversation->window) {
    const MucRecord* record = data.FindMucRecord(room_text);
    if (record == nullptr || !record->listed) {
      conversation->window->ShowInfoLine(DisplayName(net::Jid(member)) +
                                         appdata::Translate(" join the group chat."));
      conversation->window->UpdateCaption(member);
    }
    // The owner's window repeats the topic for each newcomer, who may have missed it.
    if (conversation->owner) {
      conversation->window->SendTopic();
    }
  }
  if (type != kOrganizationRoom && type != kSavedRoom) {
    data.AddOrUpdateMucRecord(room, member, false);
  }
  client_.UpdateMucPresence(presence);
}

void ChatSession::SendInvitations(const PendingRoom& room) {
  MucInviteRequest invite;
  invite.room = room.jid.BareJid().Str();
  invite.from = SelfJid().Str();
  invite.reason = "i'm " + invite.from + ", welcome to our group.";
  Conversation* conversation = room.conversation;
  DataManager& data = client_.GetDataManager();
  std::string cannot;
  for (const std::string& invitee : room.invitees) {
    const net::Jid jid(invitee);
    if (jid.BareEquals(SelfJid())) {
      continue;
    }
    const Buddy* buddy = data.GetBuddy(jid.BareJid().Str());
    if (buddy == nullptr) {
      continue;
    }
    const std::string member = buddy->jid.BareJid().Str();
    // -1 stands for an invitee who can be invited. The order of the tests matters: an offline
    // buddy is marked offline whatever its client is.
    int state = -1;
    if (buddy->GetShow() <= 0) {
      state = kMemberOffline;
    } else if (buddy->GetClientKind() == "webpage") {
      state = kMemberWebOnly;
    } else if (!buddy->CanGroupChat()) {
      state = kMemberNoGroupChat;
    }
    // In a started room such an invitee only gets a row and a place in the closing notice. In
    // other room types the invitation goes out all the same, and the row is then set to invited.
    if (state >= 0 && conversation != nullptr) {
      conversation->SetMember(member, state, std::string(), std::string());
      if (conversation->group_type == kStartedRoom) {
        cannot += (cannot.empty() ? "" : "，") + DisplayName(buddy->jid);
        continue;
      }
    }
    if (conversation != nullptr) {
      conversation->SetMember(member, kMemberInvited, std::string(), std::string());
    }
    invite.invitee = member;
    Post(MSG_MUC_SEND_INVITE, NewInviteMessageData(invite));
  }
  if (conversation != nullptr && conversation->window && !cannot.empty()) {
    conversation->window->ShowInfoLine(cannot + appdata::Translate(" can not group chat."));
  }
}

// Takes the room's member list and adds those not known yet as offline. Members already known keep
// their state, since their presence may have come before the list. The flag keeps a new ChatWindow
// from asking for the list again.
void ChatSession::MarkRoomMembers(const std::string& room,
                                  const std::vector<std::string>& members) {
  Conversation* conversation = FindConversation(net::Jid(room));
  if (conversation == nullptr) {
    return;
  }
  conversation->member_list_received = true;
  for (const std::string& member : members) {
    if (conversation->members.count(member) == 0 &&
        conversation->member_states.count(member) == 0) {
      conversation->SetMember(member, kMemberOffline, std::string(), std::string());
    }
  }
}

}  // namespace jwtalk
