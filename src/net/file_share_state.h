#pragma once

#include <cstdint>
#include <string>

namespace net {

// 1 offer, 2 transfer, 3 complete, 4 cancelled here, 5 cancelled by the peer, 6 failed.
enum FileShareState : int {
  FS_NONE = 0,
  FS_OFFER = 1,
  FS_TRANSFER = 2,
  FS_COMPLETE = 3,
  FS_LOCAL_CANCEL = 4,
  FS_REMOTE_CANCEL = 5,
  FS_FAILURE = 6,
};

// An offer's key: a text and a number; a number of 0 marks a transfer that answers the peer's
// own request and is not shown.
struct FileKey {
  std::string text;
  uint32_t number = 0;
  friend bool operator==(const FileKey&, const FileKey&) = default;
};

}  // namespace net
