/*
 * Ties an XmppEngine to a socket inside a task: bytes read from the socket go into the engine, and
 * what the engine writes comes back through WriteOutput. Connect must come before the task starts,
 * because ProcessStart needs both engine and socket. The task waits for the pre-authentication if
 * there is one, dials the server, then blocks until the engine closes. While the stream is open a
 * timer message runs WatchLink, which probes a silent link and hands a dead one to LinkLost; that
 * schedules Reconnect or closes the stream.
 */
#include "net/xmpp_client.h"

#include "net/logging.h"
#include "net/thread.h"

#include <algorithm>
#include <cerrno>

namespace net {
namespace {

// In XmppClient's own methods kTick means this period; inside LinkWatch the same name is a message
// id.
constexpr std::chrono::milliseconds kTick{250};
// LinkLost compares before it counts, so the fourth loss in a row ends the stream.
constexpr int kMaxResumeAttempts = 3;

}  // namespace

XmppClient::XmppClient(TaskParent* parent) : Task(parent) {}

XmppClient::~XmppClient() {
  disconnect_all();  // the socket's last signals must not reach a client half destroyed
  socket_.reset();
}

XmppReturnStatus XmppClient::Connect(const XmppClientSettings& settings, const std::string& lang,
                                     std::unique_ptr<XmppAsyncSocket> socket,
                                     std::unique_ptr<PreXmppAuth> pre_auth) {
  if (!socket) {
    return XMPP_RETURN_BADARGUMENT;
  }
  if (socket_) {
    return XMPP_RETURN_BADSTATE;
  }
  AttachSocket(std::move(socket));

  engine_ = std::make_unique<XmppEngine>();
  engine_->SetSessionHandler(this);
  engine_->SetOutputHandler(this);
  if (!settings.resource().empty()) {
    engine_->SetRequestedResource(settings.resource());
  }
  engine_->SetTls(settings.use_tls());
  engine_->SetTlsServer(settings.host(), settings.host());
  engine_->SetLanguage(lang);
  engine_->SetAllowPlain(settings.allow_plain());
  for (const auto& [prefix, ns] : settings.stream_prefixes()) {
    engine_->BindStreamPrefix(prefix, ns);
  }
  user_jid_ = Jid(settings.user(), settings.host(), "");
  engine_->SetUser(user_jid_);
  settings_ = settings;
  pre_auth_ = std::move(pre_auth);
  return XMPP_RETURN_OK;
}

void XmppClient::AttachSocket(std::unique_ptr<XmppAsyncSocket> socket) {
  socket_ = std::move(socket);
  // LinkLost undoes these four connections before it retires the socket. A signal connected here
  // needs its disconnect there, or the retired socket could still call this client.
  socket_->SignalConnected.connect(this, &XmppClient::OnSocketConnected);
  socket_->SignalSSLConnected.connect(this, &XmppClient::OnSocketSSLConnected);
  socket_->SignalRead.connect(this, &XmppClient::OnSocketRead);
  socket_->SignalClosed.connect(this, &XmppClient::OnSocketClosed);
}

void XmppClient::SetTlsServer(const std::string& hostname, const std::string& domain) {
  if (engine_) {
    engine_->SetTlsServer(hostname, domain);
  }
}

void XmppClient::SetSocketFactory(std::function<std::unique_ptr<XmppAsyncSocket>()> factory) {
  socket_factory_ = std::move(factory);
}

XmppReturnStatus XmppClient::Disconnect() {
  if (!engine_) {
    return XMPP_RETURN_BADSTATE;
  }
  return engine_->Disconnect();
}

XmppEngine::Error XmppClient::GetError(int* subcode) const {
  if (!engine_) {
    if (subcode != nullptr) {
      *subcode = 0;
    }
    return XmppEngine::ERROR_NONE;
  }
  return engine_->GetError(subcode);
}

const XmlElement* XmppClient::GetStreamError() const {
  return engine_ ? engine_->GetStreamError() : nullptr;
}

std::vector<std::unique_ptr<XmlElement>> XmppClient::TakeUnacknowledged() {
  // Until the close the stanzas stay with the engine, which sends them again if the session is
  // resumed.
  if (!engine_ || engine_->GetState() != XmppEngine::STATE_CLOSED) {
    return {};
  }
  return engine_->TakeUnacknowledged();
}

std::string XmppClient::RefusedStanzaId() const {
  return engine_ ? engine_->RefusedStanzaId() : std::string();
}

XmppReturnStatus XmppClient::SendRaw(const std::string& text) {
  return engine_ ? engine_->SendRaw(text) : XMPP_RETURN_BADSTATE;
}

const Jid& XmppClient::jid() const { return engine_ ? engine_->FullJid() : user_jid_; }

// The engine counts from 1, so "0" never equals an id it has handed out.
std::string XmppClient::NextId() { return engine_ ? engine_->NextId() : std::string("0"); }

XmppReturnStatus XmppClient::SendStanza(const XmlElement* stanza) {
  return engine_ ? engine_->SendStanza(stanza) : XMPP_RETURN_BADSTATE;
}

XmppReturnStatus XmppClient::AddXmppTask(XmppStanzaHandler* handler,
                                         XmppEngine::HandlerLevel level) {
  return engine_ ? engine_->AddStanzaHandler(handler, level) : XMPP_RETURN_BADSTATE;
}

XmppReturnStatus XmppClient::RemoveXmppTask(XmppStanzaHandler* handler) {
  return engine_ ? engine_->RemoveStanzaHandler(handler) : XMPP_RETURN_BADSTATE;
}

XmppEngine::State XmppClient::GetState() const {
  return engine_ ? engine_->GetState() : XmppEngine::STATE_NONE;
}

int XmppClient::Process(int state) {
  switch (state) {
    case STATE_PRE_XMPP_LOGIN:
      return auth_done_ ? static_cast<int>(STATE_START_XMPP_LOGIN)
                        : static_cast<int>(STATE_BLOCKED);
    case STATE_START_XMPP_LOGIN:
      return ProcessStartXmppLogin();
    default:
      return Task::Process(state);
  }
}

int XmppClient::ProcessStart() {
  if (!engine_ || !socket_) {
    return STATE_ERROR;
  }
  // Moves the engine to STATE_START, without which its Connect would refuse once the socket is up.
  engine_->Start();
  if (!pre_auth_) {
    return STATE_START_XMPP_LOGIN;
  }
  // Connected before the start, and IsAuthDone is read after it, so an authentication that
  // finishes inside the call is noticed either way.
  pre_auth_->SignalAuthDone.connect(this, &XmppClient::OnAuthDone);
  pre_auth_->StartPreXmppAuth(user_jid_, settings_.server(), settings_.pass(), "",
                              settings_.auth_cookie());
  auth_done_ = auth_done_ || pre_auth_->IsAuthDone();
  return STATE_PRE_XMPP_LOGIN;
}

void XmppClient::OnAuthDone() {
  auth_done_ = true;
  Wake();
}

int XmppClient::ProcessStartXmppLogin() {
  if (pre_auth_) {
    if (!pre_auth_->IsAuthorized()) {
      engine_->Fail(XmppEngine::ERROR_UNAUTHORIZED,
                    pre_auth_->HadError() ? pre_auth_->GetError() : 0);
      return STATE_DONE;
    }
    engine_->SetSaslHandler(pre_auth_.get());
  }
  if (!socket_->Connect(settings_.server())) {
    engine_->ConnectionClosed(XmppEngine::ERROR_SOCKET, socket_->GetError());
    return STATE_DONE;
  }
  return STATE_RESPONSE;
}

// OnStateChange wakes the task at the close; a wake for another reason finds the engine still
// running and blocks again.
int XmppClient::ProcessResponse() {
  return GetState() == XmppEngine::STATE_CLOSED ? STATE_DONE : STATE_BLOCKED;
}

void XmppClient::Stop() {
  // Aborted before the stream closed (the runner is going away, say): close it now.
  if (engine_ && engine_->GetState() != XmppEngine::STATE_CLOSED &&
      engine_->GetState() != XmppEngine::STATE_NONE) {
    engine_->Disconnect();
  }
  Task::Stop();
}

void XmppClient::OnSocketConnected() {
  if (engine_) {
    engine_->Connect();
  }
}

void XmppClient::OnSocketSSLConnected() {
  if (engine_) {
    engine_->TlsConnected();
  }
}

void XmppClient::OnSocketRead() {
  char buffer[16 * 1024];
  std::size_t got = 0;
  // socket_ is tested on each turn: handling input can make the engine write, and a close
  // signalled from that write lets LinkLost take the socket away.
  while (socket_ && socket_->Read(buffer, sizeof(buffer), &got) && got > 0) {
    last_input_ = Clock::now();
    SignalLogInput(buffer, static_cast<int>(got));
    engine_->HandleInput(buffer, got);
  }
}

void XmppClient::OnSocketClosed() {
  if (!engine_) {
    return;
  }
  const int code = socket_->GetError();
  LinkLost(code != 0 ? XmppEngine::ERROR_SOCKET : XmppEngine::ERROR_CONNECTION_CLOSED, code);
}

void XmppClient::LinkLost(XmppEngine::Error error, int subcode) {
  // During a resumption the engine still reports STATE_OPEN, so a failed attempt passes this test
  // like the first loss. BeginResumption stands last because it resets the engine's log-in, which
  // must not happen when another condition already rules a resumption out.
  if (engine_->GetState() != XmppEngine::STATE_OPEN || !socket_factory_ || !watching_ ||
      resume_attempts_ >= kMaxResumeAttempts || !engine_->BeginResumption(error, subcode)) {
    if (engine_->IsResuming()) {
      engine_->GiveUpResumption();
    } else {
      engine_->ConnectionClosed(error, subcode);
    }
    return;
  }
  // The broken socket may be inside its own signal: it is put away, and the new connection
  // is made from the thread's loop; the first at once, the later ones after a pause.
  if (socket_) {
    socket_->SignalConnected.disconnect(this);
    socket_->SignalSSLConnected.disconnect(this);
    socket_->SignalRead.disconnect(this);
    socket_->SignalClosed.disconnect(this);
    (void)socket_->Close();
    retired_socket_ = std::move(socket_);
  }
  // The count is read before it is raised: the three attempts wait 0, 1000 and 2000 ms.
  Thread::Current()->PostDelayed(1000 * resume_attempts_, &link_watch_, LinkWatch::kReconnect);
  ++resume_attempts_;
}

void XmppClient::Reconnect() {
  retired_socket_.reset();
  if (!engine_ || !engine_->IsResuming()) {
    return;
  }
  AttachSocket(socket_factory_());
  // last_input_ still dates from the old link, so WatchLink needs this time to give the new
  // connection its full answer timeout.
  attempt_started_ = Clock::now();
  if (!socket_->Connect(settings_.server())) {
    LinkLost(XmppEngine::ERROR_SOCKET, socket_->GetError());
  }
}

void XmppClient::OnResumed() {
  resume_attempts_ = 0;
  awaiting_ = false;
}

void XmppClient::WatchLink() {
  const XmppEngine::State state = GetState();
  if (state == XmppEngine::STATE_CLOSED) {
    watching_ = false;
    return;
  }
  // Armed before the checks, so that each return below leaves a next tick; should a check close
  // the stream, OnStateChange clears it.
  ArmWatch(kTick);
  const Clock::time_point now = Clock::now();
  const auto answer_timeout = settings_.answer_timeout();
  if (engine_->IsResuming()) {
    // A new connection that gets nowhere counts as one more broken link.
    if (socket_ && now - std::max(attempt_started_, last_input_) > answer_timeout) {
      LogLine(LogSeverity::kInfo) << "the resumption's connection is silent";
      LinkLost(XmppEngine::ERROR_SOCKET, ETIMEDOUT);
    }
    return;
  }
  if (state != XmppEngine::STATE_OPEN) {
    return;
  }
  if (!engine_->AwaitingAnswer()) {
    awaiting_ = false;
    if (now - last_input_ > settings_.idle_probe()) {
      engine_->Probe();
    } else {
      // A quiet link: nothing to decide before the silence calls for a probe, unless
      // something is written first (WriteOutput), whose answer is then awaited.
      const auto silence_ends =
          std::chrono::ceil<std::chrono::milliseconds>(last_input_ + settings_.idle_probe() - now);
      // With the default 30000 ms and the last input 10 s ago, the tick comes in 20001 ms. The
      // extra millisecond is there because the test above is a strict "greater than".
      ArmWatch(std::max<Clock::duration>(kTick, silence_ends + std::chrono::milliseconds(1)));
    }
    return;
  }
  // The wait is timed from the first tick that sees it, not from the moment the request was
  // written.
  if (!awaiting_) {
    awaiting_ = true;
    awaiting_since_ = now;
  }
  // Anything received restarts the time. With the default 6000 ms, a wait begun at 0 s and input
  // at 4 s, the link counts as dead only after 10 s.
  if (now - std::max(awaiting_since_, last_input_) > answer_timeout) {
    LogLine(LogSeverity::kInfo) << "no answer from the server in " << answer_timeout.count()
                                << " ms: the link is dead";
    awaiting_ = false;
    LinkLost(XmppEngine::ERROR_SOCKET, ETIMEDOUT);
  }
}

void XmppClient::ArmWatch(Clock::duration delay) {
  Thread* thread = Thread::Current();
  // Keeps a single tick in the queue; a pending reconnection has another id and stays.
  thread->Clear(&link_watch_, LinkWatch::kTick);
  watch_due_ = Clock::now() + delay;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay);
  thread->PostDelayed(static_cast<int>(ms.count()), &link_watch_, LinkWatch::kTick);
}

void XmppClient::LinkWatch::OnMessage(Message* msg) {
  if (msg->message_id == kTick) {
    client_->WatchLink();
  } else {
    client_->Reconnect();
  }
}

void XmppClient::WriteOutput(const char* bytes, std::size_t len) {
  SignalLogOutput(bytes, static_cast<int>(len));
  if (socket_) {
    socket_->Write(bytes, len);
  }
  // A quiet link may have its tick many seconds away, too late to time an answer. A tick due
  // within 250 ms is left alone, so steady writing cannot keep pushing it back.
  if (watching_ && watch_due_ - Clock::now() > kTick) {
    ArmWatch(kTick);  // an answer may now be awaited
  }
}

void XmppClient::StartTls(const std::string& domain) {
  if (socket_ && !socket_->StartTls(domain)) {
    engine_->Fail(XmppEngine::ERROR_TLS, socket_->GetError());
  }
}

void XmppClient::CloseConnection() {
  if (socket_) {
    // The engine is in STATE_CLOSED by the time Close calls this, so a close signal coming back
    // through LinkLost changes nothing.
    socket_->Close();
  }
}

void XmppClient::OnStateChange(int state) {
  Thread* thread = Thread::Current();  // none for an engine driven by hand
  if (state == XmppEngine::STATE_OPEN && !watching_ && thread != nullptr) {
    watching_ = true;
    last_input_ = Clock::now();
    ArmWatch(kTick);
  }
  SignalStateChange(static_cast<XmppEngine::State>(state));
  if (state == XmppEngine::STATE_CLOSED) {
    if (thread != nullptr) {
      // No id is given, unlike in ArmWatch, so a pending reconnection is dropped along with the
      // tick.
      thread->Clear(&link_watch_);
    }
    watching_ = false;
    Wake();
  }
}

}  // namespace net
