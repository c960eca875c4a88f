#pragma once

#include "net/jid.h"

#include <cstdint>
#include <string>

namespace jwtalk {

// A chat message: what the message tasks parse and send, the chat session shows and the
// history stores. `type` is the kind of conversation (1 one-to-one chat, 2 group chat).
struct Message {
  enum : int32_t { kChat = 1, kGroupChat = 2 };

  Message() = default;
  explicit Message(int32_t kind) : type(kind) {}

  int32_t type = kChat;
  net::Jid from;
  net::Jid to;
  std::string body;
  int32_t state = 0;  // chat state: 0 none, 1 composing, 2 paused, 3 active, 4 inactive,
                      // 5 gone, 6 shake, -1 a name that is not known
  int64_t time = 0;   // seconds since 1970, UTC
  std::string stamp;  // the delay stamp as received
  std::string subject;
  std::string face;
  int32_t ink = 0;  // 0x00BBGGRR: red in the low byte
  int32_t height = 0;
  bool italic = false;
  bool bold = false;
  bool has_format = false;
  bool delayed = false;
  std::string param;  // the text's pictures and faces; sent as "usrdata", kept in the history
  bool stored = false;  // in memory only: a waiting message already written to the history
};

}  // namespace jwtalk
