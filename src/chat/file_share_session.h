#pragma once

#include "net/jid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jwtalk {

// The file-share session as the chat session sees it. The peer-to-peer layer implements it on
// the talk thread's session and reports through the five signals that ChatSession's slots take;
// the session's address is the key of a transfer.

struct FileKey {
  std::string text;
  uint32_t number = 0;  // 0 on an offer that the user sends: a clip-image transfer
};

struct FileShareItem {
  enum Type : int { kFile = 0, kImage = 1, kFolder = 2 };
  int type = kFile;
  std::string name;
  uint64_t size = 0;
  int width = 0;
  int height = 0;
  std::string local_name;
};

struct FileShareManifest {
  std::vector<FileShareItem> items;
};

// 3 complete, 4 local cancel, 5 remote cancel, 6 failure: the end states.
enum FileShareState : int {
  FS_OFFER = 0,
  FS_TRANSFER = 1,
  FS_COMPLETE = 3,
  FS_LOCAL_CANCEL = 4,
  FS_REMOTE_CANCEL = 5,
  FS_FAILURE = 6,
};

class FileShareSession {
 public:
  virtual ~FileShareSession() = default;
  [[nodiscard]] virtual bool is_sender() const = 0;
  [[nodiscard]] virtual net::Jid remote_jid() const = 0;
};

}  // namespace jwtalk
