#include "talk/muc_listener_tasks.h"

#include "talk/xmpp_names.h"

namespace jwtalk {
namespace {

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
  if (type == net::kStrError) {
    if (stanza.FirstNamed(kQnMucX) == nullptr) {
      return std::nullopt;
    }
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

bool MucWaitUserPresenceTask::HandleStanza(const net::XmlElement* stanza) {
  const auto presence = ParseMucUserPresence(*stanza);
  if (!presence) {
    return false;
  }
  SignalUserPresence(*presence);
  return true;
}

}  // namespace jwtalk
