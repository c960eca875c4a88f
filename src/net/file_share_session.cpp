/*
 * Drives one session from offer to end: Jingle actions and state changes run on the talk thread,
 * while the transfer is made, used and destroyed on the NiceThread through Invoke. The transfer's
 * events come back as closures posted to the talk thread. The offer or the accept goes out once
 * candidates are gathered. Each end state is set through SetState, which announces it and retires
 * the session, and the code relies on end states comparing at or above FS_COMPLETE.
 */
#include "net/file_share_session.h"

#include "net/file_share_session_client.h"
#include "net/file_share_source.h"
#include "net/nice_thread.h"
#include "net/thread.h"

namespace net {
namespace {

// The talk-thread messages of a session.
enum : uint32_t { kRun = 1, kSilenceCheck = 2, kStreamLost = 3 };
constexpr int kSilenceCheckMs = 1000;
// A peer that ends the session closes its stream at once, and that news travels faster than its
// terminate through the server: a lost stream fails the session only if no terminate came
// within this time.
constexpr int kStreamLostGraceMs = 3000;

using Closure = TypedMessageData<std::function<void()>>;

// The state each side ends in for a terminate reason the peer sent.
FileShareState StateForPeerReason(const std::string& reason) {
  if (reason == "success") {
    return FS_COMPLETE;
  }
  if (reason == "cancel" || reason == "decline") {
    return FS_REMOTE_CANCEL;
  }
  return FS_FAILURE;
}

}  // namespace

FileShareSession::FileShareSession(FileShareSessionClient* client, std::string sid, Jid remote,
                                   bool sender, FileKey key, FileShareManifest manifest)
    : client_(client),
      sid_(std::move(sid)),
      remote_(std::move(remote)),
      sender_(sender),
      key_(std::move(key)),
      manifest_(std::move(manifest)) {}

FileShareSession::~FileShareSession() { DestroyTransfer(); }

// Runs before each end state and again from the destructor, so it does nothing once transfer_ is
// empty.
void FileShareSession::DestroyTransfer() {
  if (transfer_) {
    // After this no callback of the transfer runs, so nothing more is posted to this session;
    // what was posted is dropped with the session's messages.
    client_->nice_thread_->Invoke([this] { transfer_.reset(); });
  }
}

void FileShareSession::PostToTalk(std::function<void()> fn) {
  client_->talk_thread_->Post(this, kRun, std::make_unique<Closure>(std::move(fn)));
}

void FileShareSession::OnMessage(Message* msg) {
  if (msg->message_id == kSilenceCheck) {
    OnSilenceCheck();
    return;
  }
  // If the peer's terminate came during the grace time, the state is already an end state and
  // Terminate does nothing.
  if (msg->message_id == kStreamLost) {
    Terminate("failed-transport", FS_FAILURE);
    return;
  }
  if (state_ < FS_COMPLETE) {  // what the stream said before the end no longer matters
    static_cast<Closure*>(msg->pdata.get())->data()();
  }
}

FileShareTransfer::Events FileShareSession::MakeEvents() {
  FileShareTransfer::Events events;
  // Until the offer or accept is out, candidates only collect in local_candidates_, which
  // SendTransport sends whole. Later ones each go in a transport-info of their own.
  events.candidate = [this](const IceCandidate& c) {
    PostToTalk([this, c] {
      local_candidates_.push_back(c);
      if (transport_sent_ && state_ < FS_COMPLETE) {
        JingleAction info;
        info.action = "transport-info";
        info.transport = IceTransport{local_ufrag_, local_password_, {c}};
        SendAction(std::move(info));
      }
    });
  };
  // For the sender this sends the offer, for the receiver the accept; transport_sent_ keeps a
  // second report from sending it again.
  events.gathering_done = [this] {
    PostToTalk([this] {
      if (!transport_sent_ && state_ < FS_COMPLETE) {
        SendTransport();
      }
    });
  };
  events.next_file = [this](const std::string& name, uint64_t size) {
    PostToTalk([this, name, size] {
      last_heard_ = std::chrono::steady_clock::now();
      current_name_ = name;
      current_size_ = size;
      SignalNextFile(this, size);
    });
  };
  events.progress = [this](uint64_t done) {
    PostToTalk([this, done] {
      last_heard_ = std::chrono::steady_clock::now();
      done_ = done;
      SignalProgress(this);
    });
  };
  events.item_stored = [this](std::size_t index, const std::string& local_name) {
    PostToTalk([this, index, local_name] {
      if (index < manifest_.items.size()) {
        manifest_.items[index].local_name = local_name;
      }
    });
  };
  events.complete = [this] { PostToTalk([this] { Terminate("success", FS_COMPLETE); }); };
  events.failed = [this](FileShareTransfer::Failure failure) {
    PostToTalk([this, failure] {
      if (failure == FileShareTransfer::Failure::kTransport) {
        client_->talk_thread_->PostDelayed(kStreamLostGraceMs, this, kStreamLost);
      } else {
        Terminate("general-error", FS_FAILURE);
      }
    });
  };
  return events;
}

// Returns before anything is sent: the offer follows from gathering_done. On false, CreateSession
// deletes the session.
bool FileShareSession::StartOffer(std::shared_ptr<const FileShareSource> source) {
  manifest_ = source->manifest();  // with the folders' sizes
  auto options = client_->options_.stream;
  options.controlling = true;
  bool made = false;
  client_->nice_thread_->Invoke([&] {
    transfer_ =
        FileShareTransfer::CreateSender(client_->nice_thread_, options, source, MakeEvents());
    if (transfer_) {
      local_ufrag_ = transfer_->ufrag();
      local_password_ = transfer_->password();
      made = true;
    }
  });
  return made;
}

void FileShareSession::SendTransport() {
  transport_sent_ = true;
  JingleAction action;
  action.transport = IceTransport{local_ufrag_, local_password_, local_candidates_};
  if (sender_) {
    action.action = "session-initiate";
    action.initiator = client_->GetClient()->jid().Str();
    action.manifest = manifest_;
    action.key = key_.text;
    action.number = key_.number;
    SendAction(std::move(action));
    SetState(FS_OFFER);
  } else {
    action.action = "session-accept";
    SendAction(std::move(action));
  }
}

void FileShareSession::SendAction(JingleAction action) {
  action.sid = sid_;
  client_->Send(this, action);
}

bool FileShareSession::SetLocalName(const std::string& name) {
  // Accept reads the local name once, so a name set after the offer was answered would have no
  // effect.
  if (sender_ || state_ != FS_OFFER || manifest_.items.size() != 1 ||
      manifest_.items.front().type != FileShareItem::kFile) {
    return false;
  }
  manifest_.items.front().local_name = name;
  return true;
}

void FileShareSession::Accept() {
  if (sender_ || state_ != FS_OFFER || transfer_) {
    return;
  }
  auto options = client_->options_.stream;
  options.controlling = false;
  // The rename goes into a copy: for an offered a.txt to be stored as b.txt, the transfer sees
  // b.txt, while manifest_ keeps a.txt as name and b.txt as local_name.
  auto manifest = manifest_;
  if (manifest.items.size() == 1 && !manifest.items.front().local_name.empty()) {
    manifest.items.front().name = manifest.items.front().local_name;
  }
  bool made = false;
  client_->nice_thread_->Invoke([&] {
    transfer_ = FileShareTransfer::CreateReceiver(client_->nice_thread_, options, manifest,
                                                  local_folder_, MakeEvents());
    if (transfer_) {
      local_ufrag_ = transfer_->ufrag();
      local_password_ = transfer_->password();
      // This is the offer's transport, with the candidates that transport-info actions added to it
      // while the offer waited.
      transfer_->SetRemote(remote_transport_->ufrag, remote_transport_->password);
      transfer_->AddRemoteCandidates(remote_transport_->candidates);
      made = true;
    }
  });
  if (!made) {
    Terminate("failed-transport", FS_FAILURE);
    return;
  }
  // The session-accept is not out yet: it follows when gathering ends, but the silence clock
  // starts now.
  SetState(FS_TRANSFER);
}

void FileShareSession::Decline() {
  if (!sender_ && state_ == FS_OFFER) {
    Terminate("decline", FS_LOCAL_CANCEL);
  }
}

void FileShareSession::Cancel() {
  if (state_ < FS_COMPLETE) {
    Terminate("cancel", FS_LOCAL_CANCEL);
  }
}

std::optional<uint64_t> FileShareSession::bytes_done() const {
  if (current_size_ == 0) {
    return std::nullopt;
  }
  return done_;
}

// Takes the peer's actions, which the client has already matched to this session by sid and
// address. Each counts as a sign of life, but one that doesn't fit the side or state, such as a
// second session-accept, changes nothing else.
void FileShareSession::OnAction(const JingleAction& action) {
  if (state_ >= FS_COMPLETE) {
    return;
  }
  last_heard_ = std::chrono::steady_clock::now();
  // The peer has ended the session, so no terminate goes back, unlike in Terminate.
  if (action.action == "session-terminate") {
    DestroyTransfer();
    SetState(StateForPeerReason(action.reason));
    return;
  }
  if (action.action == "session-accept" && sender_ && state_ == FS_OFFER) {
    const auto& transport = *action.transport;
    client_->nice_thread_->Invoke([&] {
      transfer_->SetRemote(transport.ufrag, transport.password);
      transfer_->AddRemoteCandidates(transport.candidates);
    });
    SetState(FS_TRANSFER);
    return;
  }
  if (action.action == "transport-info") {
    // The receiver holds the sender's candidates until it accepts; the sender hears the
    // receiver's only after the accept, which made its stream take them.
    const auto& candidates = action.transport->candidates;
    if (transfer_) {
      client_->nice_thread_->Invoke([&] { transfer_->AddRemoteCandidates(candidates); });
    } else if (remote_transport_) {
      remote_transport_->candidates.insert(remote_transport_->candidates.end(), candidates.begin(),
                                           candidates.end());
    }
  }
}

void FileShareSession::OnOfferRefused() {
  if (state_ < FS_COMPLETE) {
    DestroyTransfer();
    SetState(FS_FAILURE);
  }
}

void FileShareSession::OnPeerGone() {
  if (state_ < FS_COMPLETE) {
    DestroyTransfer();
    SetState(FS_FAILURE);
  }
}

// Reposts itself each second while the transfer lasts and dies out in any other state. With a
// limit of 30000 ms, a session silent since second 0 is ended by the first check past second 30,
// so at about 30 to 31 seconds.
void FileShareSession::OnSilenceCheck() {
  if (state_ != FS_TRANSFER) {
    return;
  }
  if (std::chrono::steady_clock::now() - last_heard_ > client_->options_.silence_limit) {
    Terminate("timeout", FS_FAILURE);
    return;
  }
  client_->talk_thread_->PostDelayed(kSilenceCheckMs, this, kSilenceCheck);
}

// Ends the session from this side and tells the peer why. The first end wins: a later call returns
// before sending anything. The transfer goes first so that it posts nothing more, and the
// terminate leaves before SetState retires the session.
void FileShareSession::Terminate(const std::string& reason, FileShareState state) {
  if (state_ >= FS_COMPLETE) {
    return;
  }
  DestroyTransfer();
  JingleAction terminate;
  terminate.action = "session-terminate";
  terminate.reason = reason;
  SendAction(std::move(terminate));
  SetState(state);
}

// A repeated state is ignored, which keeps FS_TRANSFER to one chain of silence checks. state_
// changes before the signal, so a listener that calls Cancel or Accept from it meets the new
// state.
void FileShareSession::SetState(FileShareState state) {
  if (state == state_) {
    return;
  }
  state_ = state;
  if (state == FS_TRANSFER) {
    last_heard_ = std::chrono::steady_clock::now();
    client_->talk_thread_->PostDelayed(kSilenceCheckMs, this, kSilenceCheck);
  }
  SignalState(this, state);
  // Tests the argument, not state_: if a listener ended the session inside SignalState, the inner
  // call has retired it already.
  if (state >= FS_COMPLETE) {
    client_->Retire(this);
  }
}

}  // namespace net
