#pragma once

#include "net/sigslot.h"
#include "talk/client_task.h"
#include "talk/file_share_client.h"
#include "talk/pump_payloads.h"
#include "talk/talk_extension.h"

#include <optional>

namespace net {
class XmlElement;
}

namespace jwtalk {

// The application notice a stanza carries: a "common" message from the notice domain with an
// "app" element holding "id", "name", "icon" and "msg". Nothing for any other stanza.
[[nodiscard]] std::optional<AppNotify> ReadAppNotice(const net::XmlElement& stanza);

// Claims the service's application notices on the talk thread and raises each one; a stanza
// that does not match is left to the other handlers, never answered.
class NotifyTask final : public ListenerTask {
 public:
  using ListenerTask::ListenerTask;
  bool HandleStanza(const net::XmlElement* stanza) override;
  sigslot::signal1<const AppNotify&> SignalAppNotify;
};

// Starts a NotifyTask at every engine open and hands its notices to the pump, which raises
// them on the UI thread as TalkPump::SignalAppNotify.
class NotifyTalkExtension final : public TalkExtension, public sigslot::has_slots<> {
 public:
  void StartListeners(EngineOpenSlot slot, TalkSession& session) override;

 private:
  void OnAppNotify(const AppNotify& notice);
  TalkSession* session_ = nullptr;  // the running session, talk thread only
};

}  // namespace jwtalk
