#pragma once

#include "net/sigslot.h"
#include "net/status.h"
#include "talk/client_task.h"

#include <string_view>

namespace jwtalk {

// Takes the available and unavailable presences of contacts (not those of group-chat rooms,
// nor subscription requests) and reports each as a net::Status, one per step. Talk thread;
// started at engine open, lives until the client closes.
class PresencePushTask final : public ListenerTask {
 public:
  using ListenerTask::ListenerTask;

  bool HandleStanza(const net::XmlElement* stanza) override;

  sigslot::signal1<const net::Status&> SignalStatusUpdate;

 protected:
  int ProcessStart() override;
};

// The presence a stanza describes, as PresencePushTask reports it.
[[nodiscard]] net::Status ParsePresence(const net::XmlElement& presence);

// True when the first occurrence of `word` in `text` has a blank (tab, line feed, carriage
// return, space) or the end of the text on each side.
[[nodiscard]] bool ContainsWord(std::string_view text, std::string_view word);

}  // namespace jwtalk
