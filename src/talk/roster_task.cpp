/*
 * Asks the server for the roster with an iq "get" and turns its result, an error or a timeout into
 * a SignalRoster.
 */
#include "talk/roster_task.h"

#include "talk/xmpp_names.h"

namespace jwtalk {

void RosterTask::Send() {
  auto iq = MakeIq(std::string(net::kStrGet), net::Jid(), task_id());
  iq->AddElement(std::make_unique<net::XmlElement>(kQnRosterQuery));
  Prepare(std::move(iq));
}

bool RosterTask::HandleStanza(const net::XmlElement* stanza) {
  if (!MatchResponseIq(stanza, net::Jid(), task_id())) {
    return false;
  }
  const std::string& type = stanza->Attr(net::kQnType);
  RosterResult result{{}, type == net::kStrError};
  if (type == net::kStrResult) {
    const net::XmlElement* query = stanza->FirstElement();
    if (query == nullptr) {
      return false;
    }
    // One-way entries, such as those with subscription "to", are dropped by this filter.
    ParseRosterItems(result.first, *query, std::string(kStrBoth));
  }
  SignalRoster(result);
  Finish();
  return true;
}

void RosterTask::OnTimeout() { SignalRoster(RosterResult{{}, true}); }

}  // namespace jwtalk
