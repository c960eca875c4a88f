#pragma once

#include "net/file_share_manifest.h"
#include "net/file_share_state.h"
#include "net/file_share_transfer.h"
#include "net/jid.h"
#include "net/jingle_stanza.h"
#include "net/message_queue.h"
#include "net/sigslot.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace net {

class FileShareSessionClient;
class FileShareSource;

// One file-share session with one peer, on the talk thread: the Jingle side here, the bytes
// on the NiceThread. Made and destroyed by its FileShareSessionClient.
class FileShareSession : public MessageHandler, public sigslot::has_slots<> {
 public:
  ~FileShareSession() override;

  [[nodiscard]] const std::string& sid() const { return sid_; }
  [[nodiscard]] const Jid& remote_jid() const { return remote_; }
  [[nodiscard]] bool is_sender() const { return sender_; }
  [[nodiscard]] const FileKey& key() const { return key_; }
  [[nodiscard]] const FileShareManifest& manifest() const { return manifest_; }
  [[nodiscard]] FileShareState state() const { return state_; }

  [[nodiscard]] const std::string& local_folder() const { return local_folder_; }
  void set_local_folder(std::string folder) { local_folder_ = std::move(folder); }
  // A one-file offer received: the name to store the file under. False otherwise.
  bool SetLocalName(const std::string& name);

  // The receiver's answers to an offer; nothing once the offer was answered.
  void Accept();
  void Decline();
  // Either side, any time before the end.
  void Cancel();

  // Bytes of all items done so far; nullopt while the item in transfer has no size yet.
  [[nodiscard]] std::optional<uint64_t> bytes_done() const;
  // The name of the item (or folder file) in transfer, empty before the first.
  [[nodiscard]] const std::string& current_item_name() const { return current_name_; }

  sigslot::signal2<FileShareSession*, FileShareState> SignalState;
  sigslot::signal2<FileShareSession*, uint64_t> SignalNextFile;  // the item's size
  sigslot::signal1<FileShareSession*> SignalProgress;

  void OnMessage(Message* msg) override;

 private:
  friend class FileShareSessionClient;

  FileShareSession(FileShareSessionClient* client, std::string sid, Jid remote, bool sender,
                   FileKey key, FileShareManifest manifest);

  // Starts the sending side: gathers candidates, then sends the offer.
  bool StartOffer(std::shared_ptr<const FileShareSource> source);
  void OnAction(const JingleAction& action);
  void OnOfferRefused();
  void OnPeerGone();
  void OnSilenceCheck();

  [[nodiscard]] FileShareTransfer::Events MakeEvents();
  // Runs fn on the talk thread, unless the session went first.
  void PostToTalk(std::function<void()> fn);
  void SendAction(JingleAction action);
  void SendTransport();
  void Terminate(const std::string& reason, FileShareState state);
  void SetState(FileShareState state);
  void DestroyTransfer();

  FileShareSessionClient* client_;
  std::string sid_;
  Jid remote_;
  bool sender_;
  FileKey key_;
  FileShareManifest manifest_;
  FileShareState state_ = FS_NONE;
  std::string local_folder_;

  std::unique_ptr<FileShareTransfer> transfer_;  // NiceThread
  std::string local_ufrag_;
  std::string local_password_;
  std::vector<IceCandidate> local_candidates_;  // gathered before the first send
  bool transport_sent_ = false;
  std::optional<IceTransport> remote_transport_;  // receiver: until accepted

  std::string current_name_;
  uint64_t current_size_ = 0;
  uint64_t done_ = 0;
  std::chrono::steady_clock::time_point last_heard_;
};

}  // namespace net
