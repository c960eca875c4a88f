/*
 * Sends the room queries and changes: listing rooms, reading a member list, setting an affiliation
 * and kicking occupants. In each task Send builds the iq and HandleStanza waits for the answer
 * with the same id from the address asked. The first three report through a signal, and their
 * timeouts report the same record with the error flag set, so a receiver handles one kind of
 * failure. The kick has no signal here and ends through Finish or Fail.
 */
#include "talk/muc_query_tasks.h"

#include "talk/xmpp_names.h"

#include <atomic>

namespace jwtalk {
namespace {

constexpr char kKickReason[] = "Group owner kicked you out!";

// Shared by the kick tasks of the whole process, so that two kicks under way have different ids;
// the atomic increment keeps this true across threads.
std::atomic<int> kick_counter{0};

}  // namespace

void MucRoomListTask::Send() {
  // Kept as a member because HandleStanza checks the answer's sender against it.
  domain_ = net::Jid(GroupChatDomain());
  auto iq = MakeIq(std::string(net::kStrGet), domain_, task_id());
  iq->AddElement(std::make_unique<net::XmlElement>(kQnDiscoItemsQuery));
  Prepare(std::move(iq));
}

bool MucRoomListTask::HandleStanza(const net::XmlElement* stanza) {
  // An empty expected sender would let the own server answer for the room service.
  if (!domain_.IsValid() || !MatchResponseIq(stanza, domain_, task_id())) {
    return false;
  }
  const std::string& type = stanza->Attr(net::kQnType);
  MucRoomListResult result{{}, type == net::kStrError};
  if (type == net::kStrResult) {
    // A result without a query lists no rooms.
    if (const net::XmlElement* query = stanza->FirstElement()) {
      for (const net::XmlElement* item = query->FirstNamed(kQnDiscoItem); item != nullptr;
           item = item->NextNamed(kQnDiscoItem)) {
        // An item without a JID is left out, as there would be no address to enter the room by; a
        // missing name is accepted.
        if (!item->Attr(kQnJid).empty()) {
          result.first.push_back(MucRoom{item->Attr(kQnName), item->Attr(kQnJid)});
        }
      }
    }
  }
  SignalRoomList(result);
  Finish();
  return true;
}

// The empty list alone would look like a service without rooms; the flag tells the two apart.
void MucRoomListTask::OnTimeout() { SignalRoomList(MucRoomListResult{{}, true}); }

MucRosterTask::MucRosterTask(net::XmppTaskParentInterface* parent, const std::string& room)
    : RequestTask(parent, net::XmppEngine::HL_SINGLE), room_(room) {}

// Asks for the members of one affiliation; a full roster takes one request for each affiliation
// wanted.
void MucRosterTask::Send(const std::string& affiliation) {
  auto iq = MakeIq(std::string(net::kStrGet), room_, task_id());
  net::XmlElement* query = iq->AddElement(std::make_unique<net::XmlElement>(kQnMucAdminQuery));
  query->AddElement(std::make_unique<net::XmlElement>(kQnMucAdminItem))
      ->SetAttr(kQnAffiliation, affiliation);
  Prepare(std::move(iq));
}

bool MucRosterTask::HandleStanza(const net::XmlElement* stanza) {
  // As with the room list, an invalid room JID must not reach the matching, where it would stand
  // for an empty sender.
  if (!room_.IsValid() || !MatchResponseIq(stanza, room_, task_id())) {
    return false;
  }
  const std::string& type = stanza->Attr(net::kQnType);
  MucRosterResult result;
  // Filled in for errors as well, so that a receiver with several requests under way can tell
  // which room failed.
  result.room = room_.BareJid().Str();
  result.error = type == net::kStrError;
  if (type == net::kStrResult) {
    if (const net::XmlElement* query = stanza->FirstElement()) {
      for (const net::XmlElement* item = query->FirstNamed(kQnMucAdminItem); item != nullptr;
           item = item->NextNamed(kQnMucAdminItem)) {
        if (!item->Attr(kQnJid).empty()) {
          MucRosterItem member;
          member.jid = net::Jid(item->Attr(kQnJid));
          // Read from each item, not from the request, whose affiliation is not kept.
          member.affiliation = AffiliationFromName(item->Attr(kQnAffiliation));
          result.members.push_back(std::move(member));
        }
      }
    }
  }
  SignalRoster(result);
  Finish();
  return true;
}

void MucRosterTask::OnTimeout() {
  MucRosterResult result;
  result.room = room_.BareJid().Str();
  result.error = true;
  SignalRoster(result);
}

MucSetAffilTask::MucSetAffilTask(net::XmppTaskParentInterface* parent, const MucManagerInfo& info)
    : RequestTask(parent, net::XmppEngine::HL_SINGLE), info_(info) {}

// The change names the member by JID, not by nick, so it does not depend on the member being in
// the room.
void MucSetAffilTask::Send() {
  auto iq = MakeIq(std::string(net::kStrSet), net::Jid(info_.room), task_id());
  net::XmlElement* item = iq->AddElement(std::make_unique<net::XmlElement>(kQnMucAdminQuery))
                              ->AddElement(std::make_unique<net::XmlElement>(kQnMucAdminItem));
  item->SetAttr(kQnAffiliation, AffiliationName(info_.affiliation));
  item->SetAttr(kQnJid, info_.jid);
  Prepare(std::move(iq));
}

bool MucSetAffilTask::HandleStanza(const net::XmlElement* stanza) {
  const net::Jid room(info_.room);
  if (room.IsValid() && MatchResponseIq(stanza, room, task_id())) {
    // The whole request goes back with the outcome, so the receiver needs no record of its own of
    // what was asked.
    SignalResult(MucManagerResult{info_, stanza->Attr(net::kQnType) == net::kStrError});
    Finish();
  }
  return false;
}

void MucSetAffilTask::OnTimeout() { SignalResult(MucManagerResult{info_, true}); }

void MucKickTask::Send(const MucKickRequest& request) {
  // Counts up before use, so the first id is "kick1". The id and the room are stored for matching
  // the answer.
  kick_id_ = "kick" + std::to_string(++kick_counter);
  room_ = request.room;
  auto iq = std::make_unique<net::XmlElement>(net::kQnIq);
  iq->SetAttr(net::kQnFrom, request.own);
  iq->SetAttr(net::kQnTo, request.room);
  iq->SetAttr(net::kQnId, kick_id_);
  iq->SetAttr(net::kQnType, net::kStrSet);
  net::XmlElement* query = iq->AddElement(std::make_unique<net::XmlElement>(kQnMucAdminQuery));
  // One iq carries all the nicks, so a single answer covers the whole group. Role "none" puts an
  // occupant out of the room without touching the affiliation.
  for (const std::string& nick : request.nicks) {
    net::XmlElement* item = query->AddElement(std::make_unique<net::XmlElement>(kQnMucAdminItem));
    item->SetAttr(kQnNickAttr, nick);
    item->SetAttr(kQnRole, kStrNone);
    item->AddElement(std::make_unique<net::XmlElement>(kQnMucAdminReason))
        ->SetBodyText(kKickReason);
  }
  Prepare(std::move(iq));
}

bool MucKickTask::HandleStanza(const net::XmlElement* stanza) {
  // Before Send the id is empty and would equal the missing id of an unrelated iq, hence the first
  // test. The sender is compared as text, so room_ must be spelled just as the server writes it.
  if (kick_id_.empty() || stanza->Name() != net::kQnIq || stanza->Attr(net::kQnId) != kick_id_ ||
      stanza->Attr(net::kQnFrom) != room_) {
    return false;
  }
  if (stanza->Attr(net::kQnType) == net::kStrError) {
    Fail();
  } else {
    Finish();
  }
  return true;
}

}  // namespace jwtalk
