#pragma once

#include "net/file_share_manifest.h"
#include "net/file_share_state.h"
#include "net/jid.h"

#include <cstdint>
#include <string>

namespace jwtalk {

// The peer-to-peer file transfer as the talk pump and its callers see it. The sessions
// themselves live behind FileShareClient, on the talk thread; the UI side holds their
// pointers only as keys and hands them back in its control records.

// The key, states and manifest of a transfer are the peer layer's own.
using FileKey = net::FileKey;
using FileShareState = net::FileShareState;
using net::FS_COMPLETE;
using net::FS_FAILURE;
using net::FS_LOCAL_CANCEL;
using net::FS_OFFER;
using net::FS_REMOTE_CANCEL;
using net::FS_TRANSFER;
using FileShareItem = net::FileShareItem;
using FileShareManifest = net::FileShareManifest;

class FileShareSession;  // one transfer, owned by the file-share client

// The talk thread's end of the transfers (talk thread only). The talk thread makes one at
// every engine open and drops it at disconnect.
class FileShareClient {
 public:
  virtual ~FileShareClient() = default;
  virtual void Cancel(FileShareSession* session) = 0;
  // Accepts or declines; a non-empty folder becomes the session's local folder.
  virtual void Accept(FileShareSession* session, bool accept, const std::string& folder) = 0;
  // Accepts under another name when the offer holds a single file.
  virtual void AcceptRenamed(FileShareSession* session, const std::string& name,
                             const std::string& folder) = 0;
  // Offers the manifest to the peer; the new session, or null when none could be made.
  virtual FileShareSession* Share(const FileKey& key, const net::Jid& peer,
                                  const std::string& folder, FileShareManifest* manifest) = 0;
};

// What the talk thread holds while no transfer implementation is plugged in: every operation
// is logged as not available and does nothing.
class UnavailableFileShareClient final : public FileShareClient {
 public:
  void Cancel(FileShareSession* session) override;
  void Accept(FileShareSession* session, bool accept, const std::string& folder) override;
  void AcceptRenamed(FileShareSession* session, const std::string& name,
                     const std::string& folder) override;
  FileShareSession* Share(const FileKey& key, const net::Jid& peer, const std::string& folder,
                          FileShareManifest* manifest) override;
};

}  // namespace jwtalk
