#pragma once

#include "net/jid.h"
#include "talk/file_share_client.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jwtalk {

// The file-share records that the talk layer names but leaves to the layers above: a
// transfer's manifest, and its session as the chat session sees it. The peer-to-peer layer
// implements the session and reports through the five signals that ChatSession's slots take;
// the session's address is the key of a transfer. FileKey and FileShareState are the talk
// layer's.

struct FileShareItem {
  enum Type : int { kFile = 0, kImage = 1, kFolder = 2 };
  int type = kFile;
  std::string name;
  uint64_t size = 0;
  int width = 0;
  int height = 0;
  std::string local_name;
};

class FileShareManifest {
 public:
  std::vector<FileShareItem> items;
};

class FileShareSession {
 public:
  virtual ~FileShareSession() = default;
  [[nodiscard]] virtual bool is_sender() const = 0;
  [[nodiscard]] virtual net::Jid remote_jid() const = 0;
};

}  // namespace jwtalk
