/*
 * Asks the server for the session key and signals the key's text once. The task id ties the answer
 * to the request, and the element names come from the service settings.
 */
#include "talk/read_session_key_task.h"

#include "talk/xmpp_names.h"

namespace jwtalk {

void ReadSessionKeyTask::Send() {
  auto iq = MakeIq(std::string(net::kStrGet), net::Jid(), task_id());
  iq->AddElement(std::make_unique<net::XmlElement>(Service().session_key_query));
  Prepare(std::move(iq));
}

bool ReadSessionKeyTask::HandleStanza(const net::XmlElement* stanza) {
  if (!MatchResponseIq(stanza, net::Jid(), task_id())) {
    return false;
  }
  if (stanza->Attr(net::kQnType) == net::kStrError) {
    Fail();
    return true;
  }
  const net::XmlElement* query = stanza->FirstNamed(Service().session_key_query);
  const net::XmlElement* key = query ? query->FirstNamed(Service().session_key) : nullptr;
  // Without a key element the stanza stays unclaimed and the task keeps waiting.
  if (stanza->Attr(net::kQnType) != net::kStrResult || key == nullptr) {
    return false;
  }
  SignalSessionKey(key->BodyText());
  Finish();
  return true;
}

}  // namespace jwtalk
