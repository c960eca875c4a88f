/*
 * Drives the client side of an XMPP stream: header, STARTTLS, SASL, resource binding, then the
 * exchange of stanzas. HandleInput feeds the parser, whose callbacks lead to OnStanza, and the
 * login step decides whether an element goes to HandleLogin, to stream management or to the
 * registered handlers. Two values run side by side: state is what callers see, while login is the
 * step reached on the present connection. A resumption therefore starts login again while state
 * stays STATE_OPEN. Close is the one way to STATE_CLOSED, and calling it again does nothing.
 */
#include "net/xmpp_engine.h"

#include "net/logging.h"
#include "net/sasl_mechanism.h"
#include "net/stream_management.h"
#include "net/xmpp_constants.h"
#include "net/xmpp_stream_parser.h"

#include <algorithm>
#include <vector>

namespace net {
namespace {

// Where the log-in stands between the stream header and the open state.
enum class Login {
  // No header has gone out on this connection: before the start, after the close, and while a
  // resumption waits for its socket.
  kIdle,
  kWaitStreamStart,
  kWaitFeatures,
  kWaitTlsProceed,
  // The output handler is switching to TLS; elements are ignored until TlsConnected starts the
  // next stream.
  kWaitTlsDone,
  kWaitSasl,
  kWaitBind,
  kWaitSession,
  kWaitResumed,
  // Only in this step does WriteStanza send at once rather than just keep the stanza.
  kOpen,
};

inline constexpr std::string_view kNsPing = "urn:xmpp:ping";
const QName kQnPing(kNsPing, "ping");

// Names the namespaces that SendStreamHeader declares, so that elements written inside the stream
// need not declare them again; the two must stay in step. The object is never freed, so it remains
// usable while statics are being destroyed.
const XmlScope& StreamScope() {
  static const XmlScope* scope =
      new XmlScope{std::string(kNsClient), {{"stream", std::string(kNsStream)}}};
  return *scope;
}

}  // namespace

// Holds the state behind XmppEngine, whose public methods check the state and then call in here.
// It is also the parser's handler, so input re-enters through the On... methods.
struct XmppEngine::Impl final : XmppStreamParser::Handler {
  Impl() : parser(this) {}

  // These three are plain pointers: the engine does not own the handlers, and they must stay valid
  // for as long as it may call them.
  XmppOutputHandler* output = nullptr;
  XmppSessionHandler* session = nullptr;
  SaslHandler* sasl_handler = nullptr;
  Jid user;
  std::string resource;
  std::string lang = "en";
  TlsOptions use_tls = TLS_REQUIRED;
  std::string tls_hostname;
  std::string tls_domain;
  bool allow_plain = false;

  State state = STATE_NONE;
  Error error = ERROR_NONE;
  int subcode = 0;
  std::unique_ptr<XmlElement> stream_error;
  Jid full_jid;
  // This flag and the next describe the present connection, not the session: BeginResumption
  // clears both, and HandleFeatures reads them to choose the next step.
  bool encrypted = false;
  bool authenticated = false;
  bool session_wanted = false;
  Login login = Login::kIdle;
  std::unique_ptr<SaslMechanism> mechanism;
  std::string bind_id;
  std::string session_id;
  uint64_t next_id = 0;
  std::string refused_id;  // the stanza whose size closed the stream

  // Stream management, when the server offers it: the session survives a broken connection.
  StreamManagement sm;
  bool sm_offered = false;
  bool resuming = false;  // a new connection negotiates the session's resumption; still open
  Error link_error = ERROR_NONE;  // why the link broke: reported should the resumption fail
  int link_subcode = 0;
  bool awaiting_ack = false;  // an <r/> is out
  std::string probe_id;       // a ping that asks a server without it whether the link lives

  XmppStreamParser parser;
  std::vector<XmppStanzaHandler*> handlers[HL_COUNT];
  // Depth of nested Dispatch calls. Above 0, handler lists may grow but must not shrink, as a loop
  // is walking them by index.
  int dispatching = 0;

  // Reports real changes only. The session handler may close the stream from inside the callback,
  // so a caller with more to do must look at the state again, as Connect does.
  void SetState(State next) {
    if (state == next) {
      return;
    }
    state = next;
    if (session != nullptr) {
      session->OnStateChange(next);
    }
  }

  void Write(std::string_view bytes) {
    if (output != nullptr && !bytes.empty()) {
      output->WriteOutput(bytes.data(), bytes.size());
    }
  }

  void WriteElement(const XmlElement& element) {
    std::string text;
    AppendXml(element, StreamScope(), &text);
    Write(text);
  }

  void SendStreamHeader() {
    std::string header = "<stream:stream to=\"";
    AppendXmlEscaped(tls_domain, /*in_attribute=*/true, &header);
    header += "\" xml:lang=\"";
    AppendXmlEscaped(lang, /*in_attribute=*/true, &header);
    header += "\" version=\"1.0\" xmlns:stream=\"";
    header += kNsStream;
    header += "\" xmlns=\"";
    header += kNsClient;
    header += "\">";
    // The step is set before the bytes go out, so an answer arriving during the write finds the
    // log-in ready for it. The later steps keep the same order.
    login = Login::kWaitStreamStart;
    Write(header);
  }

  // Every way the stream ends comes here once.
  void Close(Error why, int code) {
    if (state == STATE_CLOSED) {
      return;
    }
    if (why != ERROR_NONE) {
      LogLine(LogSeverity::kInfo) << "XMPP stream closed, error " << why << " sub-code " << code;
    }
    error = why;
    subcode = code;
    // The closing tag is written only where the peer can still be expected to read it: after
    // Disconnect or a failed log-in, for example, but not after a socket error or once the peer
    // has ended the stream.
    const bool stream_was_open = login != Login::kIdle && why != ERROR_CONNECTION_CLOSED &&
                                 why != ERROR_SOCKET && why != ERROR_DOCUMENT_CLOSED;
    if (stream_was_open) {
      Write("</stream:stream>");
    }
    login = Login::kIdle;
    resuming = false;
    mechanism.reset();
    parser.Reset();        // whatever else the last input held is dropped
    state = STATE_CLOSED;  // before CloseConnection(): the socket's close comes back here
    if (output != nullptr) {
      output->CloseConnection();
    }
    // Called directly, not through SetState, so that the session handler hears of the close only
    // after the connection has been told to close.
    if (session != nullptr) {
      session->OnStateChange(STATE_CLOSED);
    }
  }

  // XmppStreamParser::Handler
  void OnStreamStart(const XmlElement& header) override {
    if (header.Attr(kQnVersion) != "1.0") {
      Close(ERROR_VERSION, 0);
      return;
    }
    if (login == Login::kWaitStreamStart) {
      login = Login::kWaitFeatures;
    }
  }

  void OnStanza(std::unique_ptr<XmlElement> stanza) override {
    // Tested before the login step, because a server may send a stream error at any point.
    if (stanza->Name() == kQnStreamError) {
      stream_error = std::move(stanza);
      Close(ERROR_STREAM, 0);
      return;
    }
    if (login != Login::kOpen) {
      HandleLogin(*stanza);
    } else if (stanza->Name().Namespace() == kNsStreamManagement) {
      HandleStreamManagement(*stanza);
    } else {
      // Everything but stream management elements counts, including probe answers and stanzas that
      // no handler claims: the server counts all the stanzas it sends, and the two totals have to
      // agree.
      sm.CountReceived();
      if (!IsProbeAnswer(*stanza)) {
        Dispatch(*stanza);
      }
    }
  }

  void OnStreamEnd() override { Close(ERROR_DOCUMENT_CLOSED, 0); }

  void OnStreamError(const std::string& reason) override {
    LogLine(LogSeverity::kWarning) << "XMPP input refused: " << reason;
    // Read before Close, which resets the parser.
    refused_id = parser.OversizeStanzaId();
    Close(ERROR_XML, 0);
  }

  // While features or an iq result are awaited, other elements are skipped and the wait goes on.
  // After a STARTTLS request, anything but "proceed" closes the stream.
  void HandleLogin(const XmlElement& stanza) {
    switch (login) {
      case Login::kWaitFeatures:
        if (stanza.Name() == kQnStreamFeatures) {
          HandleFeatures(stanza);
        }
        return;
      case Login::kWaitTlsProceed:
        if (stanza.Name() == kQnTlsProceed) {
          login = Login::kWaitTlsDone;
          if (output != nullptr) {
            output->StartTls(tls_hostname);
          }
        } else {
          Close(ERROR_TLS, 0);
        }
        return;
      case Login::kWaitSasl:
        HandleSasl(stanza);
        return;
      case Login::kWaitBind:
        if (stanza.Name() == kQnIq && stanza.Attr(kQnId) == bind_id) {
          HandleBindResult(stanza);
        }
        return;
      case Login::kWaitSession:
        if (stanza.Name() == kQnIq && stanza.Attr(kQnId) == session_id) {
          if (stanza.Attr(kQnType) != kStrResult) {
            Close(ERROR_BIND, 0);
            return;
          }
          Open();
        }
        return;
      case Login::kWaitResumed:
        HandleResumeAnswer(stanza);
        return;
      case Login::kIdle:
      case Login::kWaitStreamStart:
      case Login::kWaitTlsDone:
      case Login::kOpen:
        return;
    }
  }

  // Runs once for each stream header on a connection, up to three times: on the clear stream it
  // asks for TLS, on the encrypted one it starts SASL, and after authentication it binds a
  // resource or resumes the session.
  void HandleFeatures(const XmlElement& features) {
    if (!encrypted && use_tls != TLS_DISABLED) {
      if (features.FirstNamed(kQnTlsStartTls) != nullptr) {
        login = Login::kWaitTlsProceed;
        WriteElement(XmlElement(kQnTlsStartTls));
        return;
      }
      // With TLS_ENABLED a server that offers no STARTTLS is accepted and the log-in goes on in
      // the clear; TLS_REQUIRED stops here, before any credentials are sent.
      if (use_tls == TLS_REQUIRED) {
        LogLine(LogSeverity::kWarning)
            << "the server offers no STARTTLS: not logging in over an unencrypted stream";
        Close(ERROR_TLS, 0);
        return;
      }
    }
    if (!authenticated) {
      StartSasl(features);
      return;
    }
    sm_offered = StreamManagement::Offered(features);
    // A resumed session keeps its full JID, so resuming takes the place of binding.
    if (resuming) {
      if (!sm_offered) {
        FailResumption();
        return;
      }
      login = Login::kWaitResumed;
      WriteElement(sm.MakeResume());
      return;
    }
    if (features.FirstNamed(kQnBind) == nullptr) {
      Close(ERROR_BIND, 0);
      return;
    }
    const XmlElement* session_feature = features.FirstNamed(kQnSession);
    // The separate session request is made only if the server lists the feature without marking it
    // optional.
    session_wanted =
        session_feature != nullptr && session_feature->FirstNamed(kQnSessionOptional) == nullptr;
    XmlElement iq(kQnIq);
    bind_id = NextId();
    iq.SetAttr(kQnType, kStrSet);
    iq.SetAttr(kQnId, bind_id);
    auto* bind = iq.AddElement(std::make_unique<XmlElement>(kQnBind));
    // With no resource requested, the server picks one and returns it in the bind result.
    if (!resource.empty()) {
      bind->AddElement(std::make_unique<XmlElement>(kQnBindResource))->SetBodyText(resource);
    }
    login = Login::kWaitBind;
    WriteElement(iq);
  }

  void StartSasl(const XmlElement& features) {
    std::vector<std::string> offered;
    if (const XmlElement* list = features.FirstNamed(kQnSaslMechanisms)) {
      for (const XmlElement* m = list->FirstNamed(kQnSaslMechanism); m != nullptr;
           m = m->NextNamed(kQnSaslMechanism)) {
        offered.push_back(m->BodyText());
      }
    }
    if (sasl_handler == nullptr || offered.empty()) {
      Close(ERROR_AUTH, 0);
      return;
    }
    const std::string name = sasl_handler->ChooseBestSaslMechanism(offered, encrypted);
    // The handler's choice must be one the server listed; an empty name means that none suited it.
    if (name.empty() || std::find(offered.begin(), offered.end(), name) == offered.end()) {
      Close(ERROR_AUTH, 0);
      return;
    }
    // PLAIN carries the password in a readable form. TLS_REQUIRED has already closed an
    // unencrypted stream by now, so this check matters for the other two TLS options.
    if (!encrypted && name == "PLAIN" && !allow_plain) {
      LogLine(LogSeverity::kWarning) << "not sending PLAIN credentials over an unencrypted stream";
      Close(ERROR_AUTH, 0);
      return;
    }
    mechanism = sasl_handler->CreateSaslMechanism(name);
    if (!mechanism) {
      Close(ERROR_AUTH, 0);
      return;
    }
    auto auth = mechanism->StartSaslAuth();
    if (!auth) {
      Close(ERROR_AUTH, 0);
      return;
    }
    // Adds the mechanism's name where the mechanism itself left it out.
    if (auth->Name() == kQnSaslAuth && !auth->HasAttr(kQnMechanismAttr)) {
      auth->SetAttr(kQnMechanismAttr, name);
    }
    login = Login::kWaitSasl;
    WriteElement(*auth);
  }

  void HandleSasl(const XmlElement& stanza) {
    if (stanza.Name() == kQnSaslChallenge) {
      auto answer = mechanism->HandleSaslChallenge(&stanza);
      // Without an answer the exchange is aborted, but the stream is not closed yet: the server
      // replies to an abort with a failure, which is handled below. The mechanism stays set for
      // that reason.
      if (!answer) {
        answer = std::make_unique<XmlElement>(kQnSaslAbort);
      }
      WriteElement(*answer);
      return;
    }
    if (stanza.Name() == kQnSaslSuccess) {
      mechanism->HandleSaslSuccess(&stanza);
      mechanism.reset();
      authenticated = true;
      parser.Reset();  // the server starts a new stream after success
      SendStreamHeader();
      return;
    }
    if (stanza.Name() == kQnSaslFailure) {
      mechanism->HandleSaslFailure(&stanza);
      // ERROR_UNAUTHORIZED means the server refused the log-in; ERROR_AUTH, in StartSasl, means
      // that no attempt could be made.
      Close(ERROR_UNAUTHORIZED, 0);
    }
  }

  void HandleBindResult(const XmlElement& iq) {
    const XmlElement* bind = iq.FirstNamed(kQnBind);
    const Jid bound(bind != nullptr ? bind->TextNamed(kQnBindJid) : std::string());
    // A result without a usable full JID counts as a failed binding, just like an error reply.
    if (iq.Attr(kQnType) != kStrResult || !bound.IsFull()) {
      Close(ERROR_BIND, 0);
      return;
    }
    full_jid = bound;
    if (session_wanted) {
      XmlElement session_iq(kQnIq);
      session_id = NextId();
      session_iq.SetAttr(kQnType, kStrSet);
      session_iq.SetAttr(kQnId, session_id);
      session_iq.AddElement(std::make_unique<XmlElement>(kQnSession));
      login = Login::kWaitSession;
      WriteElement(session_iq);
      return;
    }
    Open();
  }

  void Open() {
    login = Login::kOpen;
    if (sm_offered) {
      WriteElement(sm.MakeEnable());  // before any stanza, which then counts
    }
    // Last, because the session handler may send stanzas from inside this call; with login already
    // at kOpen they go out at once.
    SetState(STATE_OPEN);
  }

  // --- Stream management ---

  // Every stanza of the open stream goes out here, so that it is counted. While a resumption
  // is negotiated it is only kept, and goes out once the session is back.
  void WriteStanza(const XmlElement& stanza) {
    sm.Sent(stanza);
    if (login == Login::kOpen) {
      WriteElement(stanza);
    }
  }

  // At most one request is out at a time. If three messages are sent in a row, the first writes a
  // request and the other two do not; an answer that covers only the first leaves two
  // unacknowledged, and HandleStreamManagement then asks once more.
  void RequestAck() {
    if (!awaiting_ack && login == Login::kOpen) {
      awaiting_ack = true;
      WriteElement(XmlElement(kQnSmRequest));
    }
  }

  void HandleStreamManagement(const XmlElement& element) {
    if (element.Name() == kQnSmRequest) {
      WriteElement(sm.MakeAnswer());
    } else if (element.Name() == kQnSmAnswer) {
      awaiting_ack = false;
      Acknowledge(element);
      if (!sm.unacknowledged().empty()) {
        RequestAck();  // stanzas sent after the request
      }
    } else if (element.Name() == kQnSmEnabled) {
      sm.OnEnabled(element);
      LogLine(LogSeverity::kInfo) << "stream management on"
                                  << (sm.resumable() ? ", the session can be resumed" : "");
    } else if (element.Name() == kQnSmFailed) {
      LogLine(LogSeverity::kInfo) << "the server refused stream management";
      sm.Disable();
    }
  }

  void Acknowledge(const XmlElement& element) {
    uint32_t handled = 0;
    // An element without a readable count changes nothing, and a count above what was sent is only
    // logged.
    if (StreamManagement::ReadHandled(element, &handled) && !sm.Acknowledge(handled)) {
      LogLine(LogSeverity::kWarning)
          << "the server acknowledged " << handled << " stanzas, more than were sent";
    }
  }

  void HandleResumeAnswer(const XmlElement& answer) {
    if (answer.Name() == kQnSmResumed) {
      // Comes first: it drops the stanzas that did reach the server, so the loop below repeats
      // only the rest.
      Acknowledge(answer);
      resuming = false;
      login = Login::kOpen;
      LogLine(LogSeverity::kInfo) << "XMPP session resumed, " << sm.unacknowledged().size()
                                  << " stanzas sent again";
      for (const auto& stanza : sm.unacknowledged()) {
        // WriteElement and not WriteStanza: these stanzas are already recorded, and recording them
        // again would count them twice and alter the list during the loop.
        WriteElement(*stanza);
      }
      if (!sm.unacknowledged().empty()) {
        RequestAck();
      }
      if (session != nullptr) {
        // The state never left STATE_OPEN, so OnStateChange says nothing about the return of the
        // link; this call does.
        session->OnResumed();
      }
    } else if (answer.Name() == kQnSmFailed) {
      Acknowledge(answer);  // what of ours reached the old session, when the server says
      FailResumption();
    }
  }

  // The session is gone: the stream ends with the error of the broken link, as it would have
  // without stream management.
  void FailResumption() {
    LogLine(LogSeverity::kInfo) << "the XMPP session could not be resumed";
    resuming = false;
    Close(link_error, link_subcode);
  }

  void SendProbe() {
    if (state != STATE_OPEN || login != Login::kOpen) {
      return;
    }
    // With stream management on, an acknowledgement request serves as the sign of life and no ping
    // is needed.
    if (sm.active()) {
      RequestAck();
      return;
    }
    if (!probe_id.empty()) {
      return;
    }
    // The prefix keeps probes apart from the plain numbers NextId gives to callers: with next_id
    // at 6 the probe is "probe-7".
    probe_id = "probe-" + NextId();
    XmlElement ping(kQnIq);
    ping.SetAttr(kQnType, kStrGet);
    ping.SetAttr(kQnId, probe_id);
    ping.SetAttr(kQnTo, full_jid.domain());
    ping.AddElement(std::make_unique<XmlElement>(kQnPing));
    // The ping is a stanza like any other and has to be counted as one.
    WriteStanza(ping);
  }

  // The server's answer to the probe, an error as much as a result: the link lives.
  bool IsProbeAnswer(const XmlElement& stanza) {
    if (probe_id.empty() || stanza.Name() != kQnIq || stanza.Attr(kQnId) != probe_id) {
      return false;
    }
    const std::string& type = stanza.Attr(kQnType);
    // A get or set that happens to carry the same id is a request, not an answer, and goes on to
    // the handlers.
    if (type != kStrResult && type != kStrError) {
      return false;
    }
    probe_id.clear();
    return true;
  }

  // Offers the stanza level by level, starting at HL_PEEK. Peeking handlers see it but cannot
  // claim it; at the other levels the first handler to return true ends the search.
  void Dispatch(const XmlElement& stanza) {
    ++dispatching;
    bool claimed = false;
    for (int level = HL_PEEK; level < HL_COUNT && !claimed && state == STATE_OPEN; ++level) {
      auto& list = handlers[level];
      // An index and a fresh size() on each turn, because a handler may register others and make
      // the vector move its storage. A handler removed meanwhile leaves a null entry, which is
      // skipped.
      for (std::size_t i = 0; i < list.size(); ++i) {
        XmppStanzaHandler* handler = list[i];
        if (handler == nullptr) {
          continue;
        }
        const bool took = handler->HandleStanza(&stanza);
        if (took && level != HL_PEEK) {
          claimed = true;
          break;
        }
        // The handler may have closed the stream, and then nobody else gets the stanza.
        if (state != STATE_OPEN) {
          break;
        }
      }
    }
    // Only the outermost call removes the null entries; an inner one would shift the list under
    // the loop that called it.
    if (--dispatching == 0) {
      for (auto& list : handlers) {
        std::erase(list, nullptr);
      }
    }
    if (!claimed && state == STATE_OPEN) {
      AnswerUnhandledIq(stanza);
    }
  }

  // An iq get or set that no handler wanted still gets an answer (RFC 6120, 8.2.3): a ping
  // (XEP-0199) an empty result, anything else service-unavailable.
  void AnswerUnhandledIq(const XmlElement& stanza) {
    // Results and errors get no reply, or two sides could go on answering each other without end.
    const std::string& type = stanza.Attr(kQnType);
    if (stanza.Name() != kQnIq || (type != kStrGet && type != kStrSet)) {
      return;
    }
    const XmlElement* payload = stanza.FirstElement();
    const bool ping = type == kStrGet && payload != nullptr && payload->Name() == kQnPing;
    XmlElement reply(kQnIq);
    reply.SetAttr(kQnType, ping ? kStrResult : kStrError);
    reply.SetAttr(kQnId, stanza.Attr(kQnId));
    // A request without a sender came from the server itself, so the reply needs no "to".
    if (stanza.HasAttr(kQnFrom)) {
      reply.SetAttr(kQnTo, stanza.Attr(kQnFrom));
    }
    if (!ping) {
      auto* error_element = reply.AddElement(std::make_unique<XmlElement>(kQnError));
      error_element->SetAttr(kQnType, "cancel");
      error_element->AddElement(std::make_unique<XmlElement>(kQnServiceUnavailable));
    }
    WriteStanza(reply);
  }

  // Numbers start at 1 and are shared by the engine's own requests and the ids given to callers,
  // so the two never collide.
  std::string NextId() { return std::to_string(++next_id); }
};

XmppEngine::XmppEngine() : impl_(std::make_unique<Impl>()) {}
XmppEngine::~XmppEngine() = default;

void XmppEngine::SetOutputHandler(XmppOutputHandler* handler) { impl_->output = handler; }
void XmppEngine::SetSessionHandler(XmppSessionHandler* handler) { impl_->session = handler; }
void XmppEngine::SetUser(const Jid& bare_jid) { impl_->user = bare_jid.BareJid(); }
void XmppEngine::SetRequestedResource(const std::string& resource) { impl_->resource = resource; }
void XmppEngine::SetLanguage(const std::string& lang) { impl_->lang = lang; }
void XmppEngine::SetTls(TlsOptions use_tls) { impl_->use_tls = use_tls; }
void XmppEngine::SetTlsServer(const std::string& hostname, const std::string& domain) {
  impl_->tls_hostname = hostname;
  impl_->tls_domain = domain;
}
void XmppEngine::SetSaslHandler(SaslHandler* handler) { impl_->sasl_handler = handler; }
void XmppEngine::SetAllowPlain(bool allow) { impl_->allow_plain = allow; }
void XmppEngine::BindStreamPrefix(const std::string& prefix, const std::string& ns) {
  impl_->parser.BindPrefix(prefix, ns);
  // Starts the parser over, so prefixes have to be bound before any input arrives.
  impl_->parser.Reset();
}

XmppReturnStatus XmppEngine::Start() {
  if (impl_->state != STATE_NONE) {
    return XMPP_RETURN_BADSTATE;
  }
  // The order matters: the domain falls back to the user's, and the host name then falls back to
  // that domain. SetUser has to come first unless SetTlsServer has given the names.
  if (impl_->tls_domain.empty()) {
    impl_->tls_domain = impl_->user.domain();
  }
  if (impl_->tls_hostname.empty()) {
    impl_->tls_hostname = impl_->tls_domain;
  }
  impl_->SetState(STATE_START);
  return XMPP_RETURN_OK;
}

XmppReturnStatus XmppEngine::Connect() {
  // Both conditions are needed: state is STATE_OPEN throughout a resumption, and kIdle shows that
  // this connection has not had its header yet.
  if (impl_->resuming && impl_->login == Login::kIdle) {
    impl_->SendStreamHeader();  // the resumption's connection is up
    return XMPP_RETURN_OK;
  }
  if (impl_->state != STATE_START) {
    return XMPP_RETURN_BADSTATE;
  }
  impl_->SetState(STATE_OPENING);
  // The session handler may have closed the stream during SetState.
  if (impl_->state == STATE_OPENING) {
    impl_->SendStreamHeader();
  }
  return XMPP_RETURN_OK;
}

XmppReturnStatus XmppEngine::HandleInput(const char* bytes, std::size_t len) {
  // STATE_OPEN also covers a resumption, whose whole log-in arrives here.
  if (impl_->state != STATE_OPENING && impl_->state != STATE_OPEN) {
    return XMPP_RETURN_BADSTATE;
  }
  impl_->parser.Parse(std::string_view(bytes, len));
  return XMPP_RETURN_OK;
}

XmppReturnStatus XmppEngine::TlsConnected() {
  // A resumption switches to TLS while the state is STATE_OPEN, hence the extra test of the flag.
  if ((impl_->state != STATE_OPENING && !impl_->resuming) || impl_->login != Login::kWaitTlsDone) {
    return XMPP_RETURN_BADSTATE;
  }
  impl_->encrypted = true;
  // Whatever is left of the clear stream is dropped; a new stream begins inside TLS.
  impl_->parser.Reset();
  impl_->SendStreamHeader();
  return XMPP_RETURN_OK;
}

XmppReturnStatus XmppEngine::ConnectionClosed(Error error, int subcode) {
  impl_->Close(error, subcode);
  return XMPP_RETURN_OK;
}

XmppReturnStatus XmppEngine::Disconnect() {
  if (impl_->state == STATE_CLOSED) {
    return XMPP_RETURN_BADSTATE;
  }
  impl_->Close(ERROR_NONE, 0);
  return XMPP_RETURN_OK;
}

void XmppEngine::Fail(Error error, int subcode) { impl_->Close(error, subcode); }

XmppReturnStatus XmppEngine::SendStanza(const XmlElement* stanza) {
  if (stanza == nullptr) {
    return XMPP_RETURN_BADARGUMENT;
  }
  // Also passes during a resumption: WriteStanza then keeps the stanza and RequestAck does nothing
  // until the log-in is complete.
  if (impl_->state != STATE_OPEN) {
    return XMPP_RETURN_BADSTATE;
  }
  impl_->WriteStanza(*stanza);
  if (impl_->sm.active() && stanza->Name() == kQnMessage) {
    impl_->RequestAck();  // a message is confirmed at once, or the link is found dead
  }
  return XMPP_RETURN_OK;
}

XmppReturnStatus XmppEngine::SendRaw(std::string_view text) {
  if (impl_->state != STATE_OPEN) {
    return XMPP_RETURN_BADSTATE;
  }
  impl_->Write(text);
  return XMPP_RETURN_OK;
}

XmppReturnStatus XmppEngine::AddStanzaHandler(XmppStanzaHandler* handler, HandlerLevel level) {
  // Null marks a removed handler in the lists, so it is refused as a handler. The pointer is not
  // owned: remove it before the handler is destroyed.
  if (handler == nullptr || level <= HL_NONE || level >= HL_COUNT) {
    return XMPP_RETURN_BADARGUMENT;
  }
  impl_->handlers[level].push_back(handler);
  return XMPP_RETURN_OK;
}

XmppReturnStatus XmppEngine::RemoveStanzaHandler(XmppStanzaHandler* handler) {
  for (auto& list : impl_->handlers) {
    // While a dispatch is running, entries are only blanked, which keeps the loop's positions
    // valid; Dispatch erases them when it ends.
    if (impl_->dispatching > 0) {
      std::replace(list.begin(), list.end(), handler, static_cast<XmppStanzaHandler*>(nullptr));
    } else {
      std::erase(list, handler);
    }
  }
  return XMPP_RETURN_OK;
}

bool XmppEngine::IsResumable() const { return impl_->state == STATE_OPEN && impl_->sm.resumable(); }

bool XmppEngine::BeginResumption(Error error, int subcode) {
  if (!IsResumable()) {
    return false;
  }
  // Only the first loss is remembered. If the link times out and a later attempt is refused, a
  // failed resumption still reports the time-out.
  if (!impl_->resuming) {
    impl_->link_error = error;
    impl_->link_subcode = subcode;
  }
  LogLine(LogSeverity::kInfo) << "XMPP link lost (error " << error << " sub-code " << subcode
                              << "): resuming the session";
  impl_->resuming = true;
  // From here on the engine is ready for a fresh connection; the stream management record and the
  // full JID are kept, as they belong to the session.
  impl_->login = Login::kIdle;
  impl_->encrypted = false;
  impl_->authenticated = false;
  impl_->mechanism.reset();
  // The request was lost with the old link. Left set, it would stop RequestAck from ever asking on
  // the new one.
  impl_->awaiting_ack = false;
  impl_->parser.Reset();
  return true;
}

bool XmppEngine::IsResuming() const { return impl_->resuming; }

void XmppEngine::GiveUpResumption() {
  if (impl_->resuming) {
    impl_->FailResumption();
  }
}

void XmppEngine::Probe() { impl_->SendProbe(); }

bool XmppEngine::AwaitingAnswer() const {
  // During the log-in of a resumption this is false even if something was outstanding; the caller
  // has to time the new connection by itself.
  return impl_->login == Login::kOpen && (impl_->awaiting_ack || !impl_->probe_id.empty());
}

std::vector<std::unique_ptr<XmlElement>> XmppEngine::TakeUnacknowledged() {
  return impl_->sm.TakeUnacknowledged();
}

const std::string& XmppEngine::RefusedStanzaId() const { return impl_->refused_id; }

XmppEngine::State XmppEngine::GetState() const { return impl_->state; }

XmppEngine::Error XmppEngine::GetError(int* subcode) const {
  if (subcode != nullptr) {
    *subcode = impl_->subcode;
  }
  return impl_->error;
}

const XmlElement* XmppEngine::GetStreamError() const { return impl_->stream_error.get(); }
const Jid& XmppEngine::FullJid() const { return impl_->full_jid; }
bool XmppEngine::IsEncrypted() const { return impl_->encrypted; }
std::string XmppEngine::NextId() { return impl_->NextId(); }

}  // namespace net
