#pragma once

#include "net/sigslot.h"
#include "talk/file_share_handle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace net {
class FileShareSession;
class FileShareSessionClient;
class NiceThread;
class XmppClient;
}  // namespace net

namespace jwtalk {

class FileSharePolicy;
class FileShareRecord;

// The talk thread's end of the peer-to-peer transfers of one session: it runs the session
// client as a task of the XMPP client, follows every session through a relay, reports their
// events to the UI thread as fs_* records (message 120) and carries out the UI's requests
// (46), which name sessions by their handles. Made at every engine open and dropped at
// disconnect; talk thread only.
class FileShareClient final : public sigslot::has_slots<> {
 public:
  using PostRecord = std::function<void(std::unique_ptr<FileShareRecord>)>;

  // The streams run on `nice_thread`; it and `policy` outlive this client. Host candidates
  // and STUN come from the service settings ("peer_local_address", "peer_helper_host").
  FileShareClient(net::XmppClient* client, net::NiceThread* nice_thread, FileSharePolicy* policy,
                  PostRecord post);
  // Cancels the sessions still running and stops the session client.
  ~FileShareClient() override;
  FileShareClient(const FileShareClient&) = delete;
  FileShareClient& operator=(const FileShareClient&) = delete;

  void Cancel(FileShareHandle session);
  // Accepts or declines; a non-empty folder becomes the session's local folder first.
  void Accept(FileShareHandle session, bool accept, const std::string& folder);
  // Accepts under another name when the offer holds a single file.
  void AcceptRenamed(FileShareHandle session, const std::string& name, const std::string& folder);
  // Offers the manifest's items, which lie in `folder`, to `peer` (a full address). The new
  // session's handle, or none when no session could be made.
  FileShareHandle Share(const std::string& key, const net::Jid& peer, const std::string& folder,
                        const FileShareManifest& manifest);

  [[nodiscard]] std::size_t session_count() const { return hosts_.size(); }

 private:
  class SessionHost;

  void OnSessionCreate(net::FileShareSession* session);
  void OnSessionDestroy(net::FileShareSession* session);
  void OnSessionState(SessionHost& host, FileShareState state);
  void OnNextFile(net::FileShareSession* session, uint64_t size);
  void OnProgress(net::FileShareSession* session);
  void OnSessionClientDone();

  [[nodiscard]] SessionHost* Find(FileShareHandle handle) const;
  [[nodiscard]] SessionHost* Find(const net::FileShareSession* session) const;
  [[nodiscard]] net::FileShareSession* Live(FileShareHandle handle) const;
  void Post(std::unique_ptr<FileShareRecord> record);

  FileSharePolicy* policy_;
  PostRecord post_;
  net::FileShareSessionClient* session_client_;      // a task of the XMPP client; null once stopped
  std::vector<std::unique_ptr<SessionHost>> hosts_;  // one per live session
};

}  // namespace jwtalk
