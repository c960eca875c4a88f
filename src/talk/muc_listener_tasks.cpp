/*
 * Listens for room invitations and room presences, and keeps the record of rooms the user is in or
 * joining. MucWaitUserPresenceTask parses a presence, checks errors against MucOwnRooms, updates
 * that record and only then signals. OnOwnPresence must run before the user's presence goes out,
 * because the room's answer is matched with the occupant JID stored there. Rooms are keyed by bare
 * JID throughout, so a change of nick stays within one entry.
 */
#include "talk/muc_listener_tasks.h"

#include "talk/xmpp_names.h"

#include <algorithm>

namespace jwtalk {
namespace {

// The error type is looked at before the condition, so a "wait" error gives kWait whatever its
// child says. The first child is taken as the condition, and one not listed here becomes
// kOtherError.
int32_t ErrorCode(const net::XmlElement& presence) {
  const net::XmlElement* error = presence.FirstNamed(net::kQnError);
  if (error == nullptr) {
    return MucUserPresence::kOtherError;
  }
  if (error->Attr(net::kQnType) == "wait") {
    return MucUserPresence::kWait;
  }
  const net::XmlElement* condition = error->FirstElement();
  if (condition == nullptr) {
    return MucUserPresence::kOtherError;
  }
  if (condition->Name() == kQnConflict) {
    return MucUserPresence::kConflict;
  }
  if (condition->Name() == kQnNotAllowed) {
    return MucUserPresence::kNotAllowed;
  }
  if (condition->Name() == kQnRegistrationRequired) {
    return MucUserPresence::kRegistrationRequired;
  }
  return MucUserPresence::kOtherError;
}

}  // namespace

bool MucWaitInviteTask::HandleStanza(const net::XmlElement* stanza) {
  if (stanza->Name() != net::kQnMessage) {
    return false;
  }
  const net::XmlElement* x = stanza->FirstNamed(kQnMucUserX);
  const net::XmlElement* invite = x ? x->FirstNamed(kQnMucUserInvite) : nullptr;
  if (invite == nullptr) {
    return false;
  }
  // Only a room of the service mediates invitations: a user cannot forge one directly.
  const net::Jid room(stanza->Attr(net::kQnFrom));
  if (room.node().empty() || room.domain() != GroupChatDomain()) {
    return false;
  }
  MucInviteRequest request;
  request.room = stanza->Attr(net::kQnFrom);
  request.invitee = invite->Attr(net::kQnTo);
  request.from = invite->Attr(net::kQnFrom);
  request.reason = invite->TextNamed(kQnMucUserReason);
  SignalInvite(request);
  return true;
}

std::optional<MucUserPresence> ParseMucUserPresence(const net::XmlElement& stanza) {
  if (stanza.Name() != net::kQnPresence) {
    return std::nullopt;
  }
  MucUserPresence presence;
  presence.from = net::Jid(stanza.Attr(net::kQnFrom));
  const std::string& type = stanza.Attr(net::kQnType);
  // Errors leave before the item is looked for, since they count even without the group-chat
  // element. Other presences need the item.
  if (type == net::kStrError) {
    presence.code = ErrorCode(stanza);
    return presence;
  }
  const net::XmlElement* x = stanza.FirstNamed(kQnMucUserX);
  const net::XmlElement* item = x ? x->FirstNamed(kQnMucUserItem) : nullptr;
  if (item == nullptr) {
    return std::nullopt;
  }
  presence.unavailable = type == kStrUnavailable;
  presence.affiliation = AffiliationFromName(item->Attr(kQnAffiliation));
  presence.role = RoleFromName(item->Attr(kQnRole));
  presence.jid = net::Jid(item->Attr(kQnJid));
  // x cannot be null here: item was found inside it.
  for (const net::XmlElement* status = x->FirstNamed(kQnMucUserStatus); status != nullptr;
       status = status->NextNamed(kQnMucUserStatus)) {
    const std::string& code = status->Attr(kQnCode);
    if (!code.empty()) {
      presence.status_codes.push_back(LeadingInt32(code));
    }
  }
  presence.show = stanza.TextNamed(kQnShow);
  presence.status = stanza.TextNamed(kQnStatus);
  if (const net::XmlElement* photo = PhotoUpdateValue(stanza)) {
    presence.photo = photo->BodyText();
  }
  if (const net::XmlElement* caps = stanza.FirstNamed(kQnCaps)) {
    presence.client_version = caps->Attr(kQnVer);
  }
  return presence;
}

bool MucOwnRooms::OnOwnPresence(const net::Status& status) {
  const net::Jid to(status.to);
  if (status.to.empty() || !to.IsValid()) {
    return false;  // the presence to every contact
  }
  const std::string room = to.BareJid().Str();
  if (!status.available) {
    rooms_.erase(room);
    return false;
  }
  // Creates the entry on first use with joined false. Until the room confirms, each further
  // available presence is reported as a join again; afterwards the entry keeps joined and the
  // answer is false.
  Room& entry = rooms_[room];
  // Stored for joined rooms too, so that an error answering a presence under a new nick is
  // recognised by IsOwnOccupant.
  entry.occupant = to;
  return !entry.joined;
}

// Reduced to the bare JID, so a room given with a nick still finds its entry.
void MucOwnRooms::OnExit(const std::string& room) { rooms_.erase(net::Jid(room).BareJid().Str()); }

void MucOwnRooms::OnRoomPresence(const MucUserPresence& presence) {
  const auto room = rooms_.find(presence.from.BareJid().Str());
  if (room == rooms_.end()) {
    return;
  }
  if (presence.code != MucUserPresence::kPresence) {
    // An error in a room already joined does not remove it: the user is still inside.
    if (!room->second.joined) {
      rooms_.erase(room);  // the join failed; the next presence there is a join again
    }
    return;
  }
  // The room marks the user's own presence with 110; it may also have changed the nick.
  const bool own = presence.from == room->second.occupant ||
                   std::find(presence.status_codes.begin(), presence.status_codes.end(), 110) !=
                       presence.status_codes.end();
  if (!own) {
    return;
  }
  if (presence.unavailable) {
    rooms_.erase(room);
  } else {
    room->second.joined = true;
    // Takes over the nick the room really gave. If room/ann was asked for and room/ann2 comes back
    // with 110, later errors are matched against room/ann2.
    room->second.occupant = presence.from;
  }
}

// Compares the full occupant JID, so another member of the same room does not match.
bool MucOwnRooms::IsOwnOccupant(const net::Jid& from) const {
  const auto room = rooms_.find(from.BareJid().Str());
  return room != rooms_.end() && room->second.occupant == from;
}

bool MucWaitUserPresenceTask::HandleStanza(const net::XmlElement* stanza) {
  const auto presence = ParseMucUserPresence(*stanza);
  if (!presence) {
    return false;
  }
  // An error is the user's only when it comes from where the user's presence went; anyone
  // else's "conflict" would make the user re-join under another nick.
  if (presence->code != MucUserPresence::kPresence &&
      (rooms_ == nullptr || !rooms_->IsOwnOccupant(presence->from))) {
    return false;
  }
  if (rooms_ != nullptr) {
    // Must follow the check above: on a failed join this erases the entry, and IsOwnOccupant would
    // then refuse the very error that reports it. It comes before the signal so that receivers
    // find the record up to date.
    rooms_->OnRoomPresence(*presence);
  }
  SignalUserPresence(*presence);
  return true;
}

}  // namespace jwtalk
