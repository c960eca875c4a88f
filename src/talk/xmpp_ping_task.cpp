#include "talk/xmpp_ping_task.h"

#include "storage/chat_domains.h"
#include "talk/xmpp_names.h"

namespace jwtalk {

void XmppPingTask::Send(const std::string& own_jid) {
  auto iq = std::make_unique<net::XmlElement>(net::kQnIq);
  iq->SetAttr(net::kQnType, net::kStrGet);
  iq->SetAttr(net::kQnId, task_id());
  iq->SetAttr(net::kQnFrom, own_jid);
  iq->SetAttr(net::kQnTo, ChatServerDomain());
  iq->AddElement(std::make_unique<net::XmlElement>(kQnPing));
  Prepare(std::move(iq));
}

}  // namespace jwtalk
