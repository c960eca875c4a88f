#pragma once

#include "net/jid.h"
#include "net/sigslot.h"
#include "net/xmpp_engine.h"
#include "talk/pump_data.h"
#include "talk/roster.h"

namespace jwtalk {

// A vCard request: runs a vCardOutTask for one JID on the talk thread and brings the answer
// back to the pump, which raises SignalVcard with it, or SignalVcardTooLarge when the answer
// was over the stream's size limit and so closed the stream. The record holds itself from the
// start of the task until the answer is posted back; a session that ends before any answer
// frees it.
class vCardData final : public PumpData, public sigslot::has_slots<> {
 public:
  explicit vCardData(const net::Jid& jid) : jid_(jid) {}

  bool Run(net::XmppClient* client) override;  // talk thread
  void OnResult(TalkPump* pump) override;      // UI thread

 private:
  void OnVcard(const Roster& vcard);
  void OnClientState(net::XmppEngine::State state);
  void OnTaskDone();

  net::Jid jid_;
  Roster vcard_;
  net::XmppClient* client_ = nullptr;  // while the request runs
  std::string request_id_;
  bool too_large_ = false;
};

}  // namespace jwtalk
