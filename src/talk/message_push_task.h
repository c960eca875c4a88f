#pragma once

#include "net/sigslot.h"
#include "storage/message.h"
#include "talk/client_task.h"

#include <cstdint>
#include <optional>

namespace jwtalk {

// Turns every incoming "chat" or "groupchat" message into a Message record (id 27), and a
// "normal" one (or one of no type) with a body as a one-to-one message. Talk thread; started at
// engine open, lives until the client closes.
class MessagePushTask final : public ListenerTask {
 public:
  using ListenerTask::ListenerTask;

  bool HandleStanza(const net::XmlElement* stanza) override;

  sigslot::signal1<const Message&> SignalMessage;
};

// The record of a chat or group-chat message, or of a normal message with a body (as a chat
// message; a room's invitation is not one); nullopt for any other stanza. A message without
// a delay stamp, or with one that does not parse, gets the time `now`.
[[nodiscard]] std::optional<Message> ParseChatMessage(const net::XmlElement& stanza, int64_t now);

}  // namespace jwtalk
