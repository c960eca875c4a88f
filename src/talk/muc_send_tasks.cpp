/*
 * Builds the stanzas that leave a room and that invite a user, and gives each finished stanza to
 * Prepare().
 */
#include "talk/muc_send_tasks.h"

#include "talk/xmpp_names.h"

namespace jwtalk {

void MucSendExitRoomTask::Send(const std::string& room) {
  auto presence = std::make_unique<net::XmlElement>(net::kQnPresence);
  presence->SetAttr(net::kQnTo, room);
  presence->SetAttr(net::kQnType, kStrUnavailable);
  Prepare(std::move(presence));
}

void MucSendInviteTask::Send(const MucInviteRequest& request) {
  auto message = std::make_unique<net::XmlElement>(net::kQnMessage);
  message->SetAttr(net::kQnFrom, request.from);
  message->SetAttr(net::kQnTo, request.room);
  // AddElement() returns the child it added, so the chain ends at the invite element inside the
  // message. The outer address is the room and the inner one the invitee, because the room passes
  // the invitation on.
  net::XmlElement* invite = message->AddElement(std::make_unique<net::XmlElement>(kQnMucUserX))
                                ->AddElement(std::make_unique<net::XmlElement>(kQnMucUserInvite));
  invite->SetAttr(net::kQnTo, request.invitee);
  invite->AddElement(std::make_unique<net::XmlElement>(kQnMucUserReason))
      ->SetBodyText(request.reason);
  Prepare(std::move(message));
}

}  // namespace jwtalk
