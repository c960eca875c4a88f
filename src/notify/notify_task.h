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

// Whether a stanza is a message holding a reminder: "reminder" in the service's reminder
// namespace.
[[nodiscard]] bool IsReminderStanza(const net::XmlElement& stanza);
// The reminder of such a message when the service may push it: sent from the feed domain, its
// page an https address, the window 100 to 800 wide and 60 to 600 high, its delay -1 (it stays)
// or 0 to 600,000 ms; the attributes kind, width, height, url, delay and topmost, the text as
// the element's content. Anything else is logged (never its address) and none.
[[nodiscard]] std::optional<Reminder> ReadReminder(const net::XmlElement& stanza);

// Claims the reminders the service pushes after sign-on and raises each acceptable one; a
// reminder that breaks the rules is claimed and dropped.
class ReminderTask final : public ListenerTask {
 public:
  using ListenerTask::ListenerTask;
  bool HandleStanza(const net::XmlElement* stanza) override;
  sigslot::signal1<const Reminder&> SignalReminder;
};

// Starts a NotifyTask and a ReminderTask at every engine open and hands their notices and
// reminders to the pump, which raises them on the UI thread as TalkPump::SignalAppNotify and
// TalkPump::SignalReminder.
class NotifyTalkExtension final : public TalkExtension, public sigslot::has_slots<> {
 public:
  void StartListeners(EngineOpenSlot slot, TalkSession& session) override;

 private:
  void OnAppNotify(const AppNotify& notice);
  void OnReminder(const Reminder& reminder);
  TalkSession* session_ = nullptr;  // the running session, talk thread only
};

}  // namespace jwtalk
