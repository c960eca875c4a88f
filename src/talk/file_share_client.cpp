/*
 * Ties the sessions of the peer layer to the handles the UI knows. The session client announces
 * each session, which gets a SessionHost; state changes pass through that host, while file and
 * progress signals come straight here and are matched to the host by session pointer. All of them
 * leave as records through Post. Requests go the other way: Live turns a handle into a session,
 * and yields null once that session has ended. A host stays in the list until its session is
 * destroyed, so an ended session can still be found by Find.
 */
#include "talk/file_share_client.h"

#include "base/service_settings.h"
#include "net/file_share_session_client.h"
#include "net/logging.h"
#include "net/xmpp_client.h"
#include "talk/file_share_policy.h"
#include "talk/file_share_records.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace jwtalk {
namespace {

// Handles are numbered for the whole process, so that a session of a later log-in never takes
// the number of one whose row the UI still shows.
FileShareHandle NewHandle() {
  // The increment comes first, so the first handle is 1 and 0 stays free to mean no session.
  static std::atomic<uint64_t> last{0};
  return FileShareHandle{++last};
}

net::FileShareSessionClient::Options SessionOptions() {
  const jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  net::FileShareSessionClient::Options options;
  if (!settings.peer_local_address.empty()) {
    options.stream.local_addresses = {settings.peer_local_address};
  }
  options.stream.stun_host = settings.peer_helper_host;  // host candidates only when empty
  return options;
}

}  // namespace

// Follows one session: its handle, and the last state it reported.
class FileShareClient::SessionHost : public sigslot::has_slots<> {
 public:
  // The handle is taken at construction, so a session has its number before it reports any state.
  SessionHost(FileShareClient* client, net::FileShareSession* session)
      : client_(client), session_(session), handle_(NewHandle()) {}

  void OnState(net::FileShareSession* /*session*/, FileShareState state) {
    // Stored before the client is told, so ended() already reflects the new state while the client
    // handles it.
    state_ = state;
    client_->OnSessionState(*this, state);
  }

  [[nodiscard]] net::FileShareSession* session() const { return session_; }
  [[nodiscard]] FileShareHandle handle() const { return handle_; }
  // Relies on the order of the enum: FS_COMPLETE and whatever follows it count as end states, so a
  // running state must be placed before it.
  [[nodiscard]] bool ended() const { return state_ >= FS_COMPLETE; }

 private:
  FileShareClient* client_;
  net::FileShareSession* session_;
  FileShareHandle handle_;
  FileShareState state_ = FS_NONE;
};

FileShareClient::FileShareClient(net::XmppClient* client, net::NiceThread* nice_thread,
                                 FileSharePolicy* policy, PostRecord post)
    : policy_(policy), post_(std::move(post)) {
  auto session_client =
      std::make_unique<net::FileShareSessionClient>(client, nice_thread, SessionOptions());
  // Captures the policy and not this object, so the filter depends only on the policy, which
  // outlives both.
  session_client->offer_filter = [policy](const net::Jid& from, const FileKey&,
                                          const FileShareManifest& manifest) {
    return policy->AllowOffer(from, manifest);
  };
  // Connected before the task starts, so that no session can be created unnoticed.
  session_client->SignalSessionCreate.connect(this, &FileShareClient::OnSessionCreate);
  session_client->SignalSessionDestroy.connect(this, &FileShareClient::OnSessionDestroy);
  session_client->SignalDone.connect(this, &FileShareClient::OnSessionClientDone);
  // Ownership passes to the task runner here; the pointer kept is only for calls and is cleared by
  // OnSessionClientDone.
  session_client_ = net::StartTask(std::move(session_client));
}

FileShareClient::~FileShareClient() {
  // Works on a copy of the pointers, because Cancel can lead to OnSessionDestroy, which erases
  // from hosts_ and would break a loop over it. For the same reason each pointer is looked up
  // again before use: Find only compares it, so a session already gone is skipped.
  std::vector<net::FileShareSession*> live;
  for (const auto& host : hosts_) {
    live.push_back(host->session());
  }
  for (net::FileShareSession* session : live) {
    if (Find(session) != nullptr) {
      session->Cancel();  // the peer hears of it, and the UI gets the end state
    }
  }
  // What has not ended now never reports again.
  for (const auto& host : hosts_) {
    if (!host->ended()) {
      Post(std::make_unique<fs_state>(host->handle(), FS_FAILURE));
    }
  }
  // Destroying the hosts drops their state connections. A file or progress signal that still
  // arrives finds no host and posts nothing.
  hosts_.clear();
  if (session_client_ != nullptr) {
    // Disconnected before the abort, so that ending the task does not call back into an object
    // being destroyed.
    session_client_->SignalSessionCreate.disconnect(this);
    session_client_->SignalSessionDestroy.disconnect(this);
    session_client_->SignalDone.disconnect(this);
    session_client_->Abort();  // its runner deletes it, and its sessions with it
  }
}

// From here on Share refuses to start sessions and the destructor has no task left to abort.
void FileShareClient::OnSessionClientDone() { session_client_ = nullptr; }

void FileShareClient::OnSessionCreate(net::FileShareSession* session) {
  auto host = std::make_unique<SessionHost>(this, session);
  // The state signal goes to the host, which thereby knows its handle without a search; the other
  // two arrive here and need Find.
  session->SignalState.connect(host.get(), &SessionHost::OnState);
  session->SignalNextFile.connect(this, &FileShareClient::OnNextFile);
  session->SignalProgress.connect(this, &FileShareClient::OnProgress);
  hosts_.push_back(std::move(host));
}

void FileShareClient::OnSessionDestroy(net::FileShareSession* session) {
  const SessionHost* host = Find(session);
  if (host == nullptr) {
    return;
  }
  // A session destroyed without an end state is reported as failed, so the UI is not left with a
  // transfer that seems to run.
  if (!host->ended()) {
    Post(std::make_unique<fs_state>(host->handle(), FS_FAILURE));
  }
  // These two are connected to this object, not to the host, so erasing the host would not end
  // them.
  session->SignalNextFile.disconnect(this);
  session->SignalProgress.disconnect(this);
  std::erase_if(hosts_, [&](const auto& live) { return live.get() == host; });
}

void FileShareClient::OnSessionState(SessionHost& host, FileShareState state) {
  const net::FileShareSession& session = *host.session();
  if (state == FS_OFFER) {
    Post(std::make_unique<fs_offer>(FileShareOffer{session.key(), host.handle(), session.manifest(),
                                                   session.remote_jid(), session.is_sender()}));
  }
  // Posted ahead of the state record, so the UI has the final name when it hears of the
  // completion. An item named "a.txt" with local name "b.txt" gives "b.txt"; with no local name it
  // gives "a.txt".
  if (state == FS_COMPLETE && session.manifest().items.size() == 1) {
    const FileShareItem& item = session.manifest().items.front();
    Post(std::make_unique<fs_rename>(host.handle(),
                                     item.local_name.empty() ? item.name : item.local_name));
  }
  Post(std::make_unique<fs_state>(host.handle(), state));
}

void FileShareClient::OnNextFile(net::FileShareSession* session, uint64_t size) {
  const SessionHost* host = Find(session);
  if (host != nullptr && size != 0 && !session->current_item_name().empty()) {
    Post(std::make_unique<fs_nextfile>(host->handle(), session->current_item_name(), size));
  }
}

void FileShareClient::OnProgress(net::FileShareSession* session) {
  const SessionHost* host = Find(session);
  if (host == nullptr) {
    return;
  }
  // While the session has no byte count to give, nothing is posted, rather than a misleading 0.
  if (const std::optional<uint64_t> bytes = session->bytes_done()) {
    Post(std::make_unique<fs_progress>(host->handle(), *bytes));
  }
}

void FileShareClient::Cancel(FileShareHandle handle) {
  if (net::FileShareSession* session = Live(handle)) {
    session->Cancel();
  }
}

void FileShareClient::Accept(FileShareHandle handle, bool accept, const std::string& folder) {
  net::FileShareSession* session = Live(handle);
  if (session == nullptr) {
    return;
  }
  if (!accept) {
    session->Decline();
    return;
  }
  // The bytes start flowing at the accept, so the folder is set before it.
  if (!folder.empty()) {
    session->set_local_folder(folder);
  }
  session->Accept();
}

void FileShareClient::AcceptRenamed(FileShareHandle handle, const std::string& name,
                                    const std::string& folder) {
  net::FileShareSession* session = Live(handle);
  if (session == nullptr) {
    return;
  }
  if (!name.empty()) {
    (void)session->SetLocalName(name);  // only a single file takes another name
  }
  if (!folder.empty()) {
    session->set_local_folder(folder);
  }
  session->Accept();
}

FileShareHandle FileShareClient::Share(const std::string& key, const net::Jid& peer,
                                       const std::string& folder,
                                       const FileShareManifest& manifest) {
  // Checked before KeyForSend below, which uses up a clip answer; a call refused here leaves that
  // answer for a later send.
  if (session_client_ == nullptr || manifest.items.empty() || !peer.IsFull()) {
    net::LogLine(net::LogSeverity::kWarning) << "file share not started to " << peer.Str();
    return {};
  }
  // One path per item, in the manifest's order.
  std::vector<std::string> paths;
  for (const FileShareItem& item : manifest.items) {
    paths.push_back((std::filesystem::path(folder) / item.name).string());
  }
  net::FileShareSession* session = session_client_->CreateSession(
      peer, policy_->KeyForSend(key, peer), manifest, std::move(paths));
  if (session == nullptr) {
    net::LogLine(net::LogSeverity::kWarning) << "file share not started to " << peer.Str();
    return {};
  }
  session->set_local_folder(folder);
  // The host exists only if OnSessionCreate has run by now, that is, if the session client raised
  // its signal within CreateSession. Otherwise the caller gets the empty handle.
  const SessionHost* host = Find(session);
  return host != nullptr ? host->handle() : FileShareHandle{};
}

FileShareClient::SessionHost* FileShareClient::Find(FileShareHandle handle) const {
  const auto found = std::find_if(hosts_.begin(), hosts_.end(),
                                  [&](const auto& host) { return host->handle() == handle; });
  return found == hosts_.end() ? nullptr : found->get();
}

// Compares addresses without touching the session, so a pointer to a destroyed session may be
// passed.
FileShareClient::SessionHost* FileShareClient::Find(const net::FileShareSession* session) const {
  const auto found = std::find_if(hosts_.begin(), hosts_.end(),
                                  [&](const auto& host) { return host->session() == session; });
  return found == hosts_.end() ? nullptr : found->get();
}

// Null for an unknown handle as well as for an ended session, so late requests from the UI fall
// through without effect.
net::FileShareSession* FileShareClient::Live(FileShareHandle handle) const {
  const SessionHost* host = Find(handle);
  return host != nullptr && !host->ended() ? host->session() : nullptr;
}

void FileShareClient::Post(std::unique_ptr<FileShareRecord> record) { post_(std::move(record)); }

}  // namespace jwtalk
