#include "talk/vcard_data.h"

#include "net/xmpp_client.h"
#include "talk/talk_pump.h"
#include "talk/vcard_out_task.h"

#include <memory>

namespace jwtalk {

bool vCardData::Run(net::XmppClient* client) {
  if (client == nullptr) {
    return false;
  }
  auto task = std::make_unique<vCardOutTask>(client);
  task->MakeRequest(jid_);
  task->SignalVcard.connect(this, &vCardData::OnVcard);
  task->SignalDone.connect(this, &vCardData::OnTaskDone);
  net::StartTask(std::move(task));
  return true;
}

void vCardData::OnVcard(const Roster& vcard) {
  vcard_ = vcard;
  disconnect_all();
  PostBackSelf();
}

void vCardData::OnTaskDone() {
  delete this;  // the task ended without an answer (the session closed): nobody waits for it
}

void vCardData::OnResult(TalkPump* pump) { pump->SignalVcard(vcard_); }

}  // namespace jwtalk
