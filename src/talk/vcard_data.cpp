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
  client_ = client;
  request_id_ = task->task_id();
  client->SignalStateChange.connect(this, &vCardData::OnClientState);
  net::StartTask(std::move(task));
  return true;
}

void vCardData::OnClientState(net::XmppEngine::State state) {
  if (state != net::XmppEngine::STATE_CLOSED || request_id_.empty() ||
      client_->RefusedStanzaId() != request_id_) {
    return;
  }
  too_large_ = true;
  disconnect_all();
  PostBackSelf();
}

void vCardData::OnVcard(const Roster& vcard) {
  vcard_ = vcard;
  disconnect_all();
  PostBackSelf();
}

void vCardData::OnTaskDone() {
  delete this;  // the task ended without an answer (the session closed): nobody waits for it
}

void vCardData::OnResult(TalkPump* pump) {
  if (too_large_) {
    pump->SignalVcardTooLarge(jid_);
  } else {
    pump->SignalVcard(vcard_);
  }
}

}  // namespace jwtalk
