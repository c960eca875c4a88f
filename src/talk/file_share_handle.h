#pragma once

#include "net/file_share_manifest.h"
#include "net/file_share_state.h"
#include "net/jid.h"

#include <compare>
#include <cstdint>

namespace jwtalk {

// The key, states and manifest of a transfer are the peer layer's own.
using FileKey = net::FileKey;
using FileShareState = net::FileShareState;
using net::FS_COMPLETE;
using net::FS_FAILURE;
using net::FS_LOCAL_CANCEL;
using net::FS_NONE;
using net::FS_OFFER;
using net::FS_REMOTE_CANCEL;
using net::FS_TRANSFER;
using FileShareItem = net::FileShareItem;
using FileShareManifest = net::FileShareManifest;

// A transfer as the UI side names it: the number its session got on the talk thread. It only
// names the session in requests and records; no session is reached through it, and no number
// is ever given to a second session of the process, so a handle kept past its session's end
// names nothing.
struct FileShareHandle {
  uint64_t id = 0;  // 0: no session

  [[nodiscard]] explicit operator bool() const { return id != 0; }
  friend auto operator<=>(const FileShareHandle&, const FileShareHandle&) = default;
};

// What the UI learns of a session when it reaches its offer state: copies, so that nothing of
// the talk thread's session is shared.
struct FileShareOffer {
  FileKey key;
  FileShareHandle session;
  FileShareManifest manifest;
  net::Jid remote_jid;  // the peer's full address
  bool user_sends = false;
};

}  // namespace jwtalk
