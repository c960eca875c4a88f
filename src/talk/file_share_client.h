#pragma once

#include "net/jid.h"

#include <cstdint>
#include <string>

namespace jwtalk {

// The peer-to-peer file transfer as the talk pump and its callers see it. The sessions
// themselves live behind FileShareClient, on the talk thread; the UI side holds their
// pointers only as keys and hands them back in its control records.

// Names one transfer between two clients: a text and a number.
struct FileKey {
  std::string text;
  uint32_t number = 0;
  friend bool operator==(const FileKey&, const FileKey&) = default;
};

enum FileShareState : int32_t {
  FS_OFFER = 1,
  FS_TRANSFER = 2,
  FS_COMPLETE = 3,
  FS_LOCAL_CANCEL = 4,
  FS_REMOTE_CANCEL = 5,
  FS_FAILURE = 6,
};

class FileShareSession;   // one transfer, owned by the file-share client
class FileShareManifest;  // the files of one transfer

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
