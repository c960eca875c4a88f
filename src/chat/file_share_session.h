#pragma once

#include "net/jid.h"
#include "talk/file_share_client.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jwtalk {

// A transfer's session as the chat session sees it. The peer-to-peer layer implements the
// session and reports through the five signals that ChatSession's slots take; the session's
// address is the key of a transfer. FileKey, FileShareState and FileShareManifest are the
// peer layer's.

class FileShareSession {
 public:
  virtual ~FileShareSession() = default;
  [[nodiscard]] virtual bool is_sender() const = 0;
  [[nodiscard]] virtual net::Jid remote_jid() const = 0;
};

}  // namespace jwtalk
