#pragma once

#include "net/logging.h"
#include "net/sigslot.h"

#include <string>

namespace jwtalk {

// Writes every byte of the XMPP stream to the log as indented XML, one line per tag or text,
// under a time-stamped header per chunk. Secrets never reach the log: the text of SASL
// exchanges, passwords and the REST session key is replaced, and so is a tag carrying the
// session ticket; chat bodies are written only at the verbose level. Each talk thread owns
// one for its client, so it has no lock: its slots run on that thread only.
class DebugLog : public sigslot::has_slots<> {
 public:
  void OnInput(const char* bytes, int len);   // the client's received bytes
  void OnOutput(const char* bytes, int len);  // the client's sent bytes
  // A new connection begins: nothing half-read of the last one, and no text left to mask.
  void Reset();

 private:
  struct Direction {
    std::string buffer;  // bytes of an element or text not complete yet
    bool mask_next_text = false;
    bool in_body = false;  // the next text is a chat body
  };
  static void Print(Direction& direction, const char* header);

  Direction input_;
  Direction output_;
};

}  // namespace jwtalk
