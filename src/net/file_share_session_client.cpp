/*
 * Keeps the file-share sessions of one connection and carries their Jingle iqs. HandleStanza
 * claims and queues an iq, ProcessStart takes it from the queue, and OnIq hands it to the session
 * with its sid, or has a new session made for an offer. A session that reaches an end state leaves
 * through Retire, which drops it from the list at once and leaves the deletion to the Reaper. The
 * constructor takes the current thread as the talk thread, so it must run there.
 */
#include "net/file_share_session_client.h"

#include "net/file_share_source.h"
#include "net/thread.h"
#include "net/xml_element.h"
#include "net/xmpp_constants.h"

#include <openssl/rand.h>

#include <algorithm>

namespace net {
namespace {

const QName kQnUnknownSession(kNsJingleErrors, "unknown-session");

std::string NewSid() {
  unsigned char bytes[16];
  RAND_bytes(bytes, sizeof bytes);  // 128 random bits
  static constexpr char kHex[] = "0123456789abcdef";
  std::string sid;
  for (unsigned char b : bytes) {
    // High half first: 0x3f adds "3f", so the 16 bytes give 32 characters.
    sid += kHex[b >> 4];
    sid += kHex[b & 0xf];
  }
  return sid;
}

}  // namespace

// Deletes retired sessions on a later turn of the talk thread, so that a session never goes
// inside its own call stack.
class FileShareSessionClient::Reaper : public MessageHandler {
 public:
  void OnMessage(Message* msg) override {
    delete static_cast<TypedMessageData<FileShareSession*>*>(msg->pdata.get())->data();
  }
};

// Sees every presence without claiming it, for the sessions of a peer that leaves.
class FileShareSessionClient::PresenceWatch : public XmppTask {
 public:
  explicit PresenceWatch(FileShareSessionClient* client)
      : XmppTask(client, XmppEngine::HL_PEEK), client_(client) {}

 protected:
  int ProcessStart() override { return STATE_BLOCKED; }
  bool HandleStanza(const XmlElement* stanza) override {
    if (stanza->Name() == kQnPresence && stanza->Attr(kQnType) == "unavailable") {
      client_->OnPresence(*stanza);
    }
    return false;
  }

 private:
  FileShareSessionClient* client_;
};

FileShareSessionClient::FileShareSessionClient(XmppTaskParentInterface* parent,
                                               NiceThread* nice_thread, Options options)
    : XmppTask(parent, XmppEngine::HL_TYPE),
      nice_thread_(nice_thread),
      talk_thread_(Thread::Current()),
      options_(std::move(options)),
      reaper_(std::make_unique<Reaper>()) {
  StartTask(std::make_unique<PresenceWatch>(this));  // a child: it ends with this task
}

FileShareSessionClient::~FileShareSessionClient() {
  // Sessions still waiting to be deleted go with the reaper's queue entries first.
  MessageList waiting;
  // Retired sessions have left sessions_ and were announced as destroyed, so here they are only
  // deleted. A message holds a bare pointer, and dropping it alone would leak the session.
  talk_thread_->Clear(reaper_.get(), MQID_ANY, &waiting);
  for (auto& msg : waiting) {
    delete static_cast<TypedMessageData<FileShareSession*>*>(msg.pdata.get())->data();
  }
  // Emptying sessions_ first means that if a listener cancels a session from the signal, Retire
  // finds nothing and posts no second deletion.
  for (auto* session : std::exchange(sessions_, {})) {
    SignalSessionDestroy(session);
    delete session;
  }
}

int FileShareSessionClient::ProcessStart() {
  auto stanza = NextStanza();
  if (!stanza) {
    return STATE_BLOCKED;
  }
  OnIq(*stanza);
  return STATE_START;
}

bool FileShareSessionClient::HandleStanza(const XmlElement* stanza) {
  if (stanza->Name() != kQnIq) {
    return false;
  }
  const auto& type = stanza->Attr(kQnType);
  // Results and errors are claimed only for our offers; answers to other actions have no entry in
  // initiate_ids_ and are left unclaimed.
  const bool ours =
      (type == kStrResult || type == "error") && initiate_ids_.count(stanza->Attr(kQnId)) != 0;
  const auto* first = stanza->FirstElement();
  const bool jingle = type == kStrSet && first != nullptr && first->Name() == kQnJingle;
  if (!ours && !jingle) {
    return false;
  }
  QueueStanza(stanza);
  return true;
}

FileShareSession* FileShareSessionClient::Find(const std::string& sid) const {
  auto it = std::find_if(sessions_.begin(), sessions_.end(),
                         [&](auto* session) { return session->sid() == sid; });
  return it == sessions_.end() ? nullptr : *it;
}

void FileShareSessionClient::OnIq(const XmlElement& iq) {
  const Jid from(iq.Attr(kQnFrom));
  const auto& type = iq.Attr(kQnType);
  if (type != kStrSet) {  // the answer to one of our offers
    auto it = initiate_ids_.find(iq.Attr(kQnId));
    if (it == initiate_ids_.end()) {
      return;  // a second answer to the same offer
    }
    // The session may have ended while its offer was unanswered, so Find can return null. A result
    // only clears the entry; the peer's accept comes as an action of its own.
    auto* session = Find(it->second);
    initiate_ids_.erase(it);
    if (session != nullptr && type == "error" && from == session->remote_jid()) {
      session->OnOfferRefused();
    }
    return;
  }
  auto action = JingleAction::FromXml(*iq.FirstElement());
  if (!action) {
    AnswerError(iq, "modify", "bad-request");
    return;
  }
  if (action->action == "session-initiate") {
    OnInitiate(iq, *action);
    return;
  }
  auto* session = Find(action->sid);
  if (session == nullptr || from != session->remote_jid()) {
    AnswerError(iq, "cancel", "item-not-found", "unknown-session");
    return;
  }
  // Acknowledged first, so the result leaves before any stanza that the action makes the session
  // send.
  Answer(iq);
  session->OnAction(*action);
}

void FileShareSessionClient::OnPresence(const XmlElement& presence) {
  const Jid from(presence.Attr(kQnFrom));
  // A copy, because OnPeerGone leads to Retire, which erases from sessions_ during the loop. The
  // copied pointers hold, as the Reaper deletes on a later turn.
  for (auto* session : std::vector<FileShareSession*>(sessions_)) {
    if (session->remote_jid() == from) {
      session->OnPeerGone();
    }
  }
}

void FileShareSessionClient::OnInitiate(const XmlElement& iq, const JingleAction& action) {
  const Jid from(iq.Attr(kQnFrom));
  if (!from.IsFull() || Jid(action.initiator) != from) {
    AnswerError(iq, "modify", "bad-request");
    return;
  }
  // Find goes by sid alone, so a sid in use with one peer is refused to others too.
  if (Find(action.sid) != nullptr) {
    AnswerError(iq, "cancel", "conflict");
    return;
  }
  const FileKey key{action.key, action.number};
  if (offer_filter && !offer_filter(from, key, action.manifest)) {
    AnswerError(iq, "cancel", "service-unavailable");
    return;
  }
  Answer(iq);
  auto* session =
      new FileShareSession(this, action.sid, from, /*sender=*/false, key, action.manifest);
  // Set before the signals, since a listener may accept at once on FS_OFFER and Accept reads it.
  // The create signal comes before that state so that a listener can connect to SignalState in
  // time to see it.
  session->remote_transport_ = action.transport;
  sessions_.push_back(session);
  SignalSessionCreate(session);
  session->SetState(FS_OFFER);
}

FileShareSession* FileShareSessionClient::CreateSession(const Jid& to, FileKey key,
                                                        FileShareManifest manifest,
                                                        std::vector<std::string> paths) {
  auto source = std::make_shared<const FileShareSource>(std::move(manifest), std::move(paths));
  auto* session =
      new FileShareSession(this, NewSid(), to, /*sender=*/true, std::move(key), source->manifest());
  if (!session->StartOffer(source)) {
    // Not yet listed or announced, so it is deleted directly and no destroy signal is due.
    delete session;
    return nullptr;
  }
  sessions_.push_back(session);
  SignalSessionCreate(session);
  return session;
}

void FileShareSessionClient::Send(FileShareSession* session, const JingleAction& action) {
  const auto id = GetClient()->NextId();
  auto iq = MakeIq(std::string(kStrSet), session->remote_jid(), id);
  iq->AddElement(action.ToXml());
  if (action.action == "session-initiate") {
    initiate_ids_[id] = session->sid();
  }
  SendStanza(iq.get());
}

void FileShareSessionClient::Answer(const XmlElement& iq) {
  auto result = MakeIq(std::string(kStrResult), Jid(iq.Attr(kQnFrom)), iq.Attr(kQnId));
  SendStanza(result.get());
}

void FileShareSessionClient::AnswerError(const XmlElement& iq, const std::string& type,
                                         const std::string& condition,
                                         const std::string& jingle_condition) {
  auto error = MakeIq("error", Jid(iq.Attr(kQnFrom)), iq.Attr(kQnId));
  auto* xml = error->AddElement(std::make_unique<XmlElement>(kQnError));
  xml->SetAttr(kQnType, type);
  xml->AddElement(std::make_unique<XmlElement>(QName(kNsStanzas, condition)));
  // For an unknown session the error holds both item-not-found and unknown-session; the other
  // callers give no Jingle condition, so theirs holds only the first kind.
  if (!jingle_condition.empty()) {
    xml->AddElement(std::make_unique<XmlElement>(QName(kNsJingleErrors, jingle_condition)));
  }
  SendStanza(error.get());
}

void FileShareSessionClient::Retire(FileShareSession* session) {
  auto it = std::find(sessions_.begin(), sessions_.end(), session);
  // Already retired: posting again would delete the session twice.
  if (it == sessions_.end()) {
    return;
  }
  sessions_.erase(it);
  SignalSessionDestroy(session);
  // Retire is reached from SetState, with the session's own methods still on the stack, so a
  // delete here would pull the object from under them.
  talk_thread_->Post(reaper_.get(), 0,
                     std::make_unique<TypedMessageData<FileShareSession*>>(session));
}

}  // namespace net
