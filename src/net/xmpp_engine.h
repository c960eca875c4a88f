#pragma once

#include "net/jid.h"
#include "net/xml_element.h"
#include "net/xmpp_client_settings.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace net {

class SaslHandler;

enum XmppReturnStatus {
  XMPP_RETURN_OK = 0,
  XMPP_RETURN_BADARGUMENT = 1,
  XMPP_RETURN_BADSTATE = 2,
  XMPP_RETURN_PENDING = 3,
  XMPP_RETURN_UNEXPECTED = 4,
  XMPP_RETURN_NOTYETIMPLEMENTED = 5,
};

// Receives the stanzas of an open stream. Answering true claims the stanza: handlers at later
// levels do not see it.
class XmppStanzaHandler {
 public:
  virtual ~XmppStanzaHandler() = default;
  virtual bool HandleStanza(const XmlElement* stanza) = 0;
};

// Where the engine's bytes and transport requests go (the client, over its socket).
class XmppOutputHandler {
 public:
  virtual ~XmppOutputHandler() = default;
  virtual void WriteOutput(const char* bytes, std::size_t len) = 0;
  virtual void StartTls(const std::string& domain) = 0;
  virtual void CloseConnection() = 0;
};

class XmppSessionHandler {
 public:
  virtual ~XmppSessionHandler() = default;
  virtual void OnStateChange(int state) = 0;
  // A broken connection's session was resumed over a new one (the state stayed open).
  virtual void OnResumed() {}
};

// One XMPP client stream (RFC 6120): the stream header, STARTTLS, SASL through a SaslHandler,
// resource binding and the session, then the routing of stanzas to handlers by level and the
// orderly close. Where the server offers stream management (XEP-0198) the engine enables it:
// it answers the server's acknowledgement requests, asks for one after every message it sends,
// keeps what is not acknowledged and, over a new connection, resumes the session after the old
// one broke; a server that does not offer it sees the stream as before. It knows nothing of
// sockets: the client feeds it received bytes and tells it of connection events. Credentials never
// go out before TLS unless TLS is not required and the SASL handler chose to send them (see
// SetAllowPlain()). One thread (the talk thread).
class XmppEngine {
 public:
  enum State {
    STATE_NONE = 0,
    STATE_START = 1,    // the log-in has begun, the connection is being made
    STATE_OPENING = 2,  // the stream is being negotiated
    STATE_OPEN = 3,     // bound: stanzas flow
    STATE_CLOSED = 4,
  };
  enum Error {
    ERROR_NONE = 0,
    ERROR_XML = 1,           // the server sent XML that is not well-formed or too large
    ERROR_STREAM = 2,        // the server sent a stream error (GetStreamError())
    ERROR_VERSION = 3,       // the server does not speak XMPP 1.0
    ERROR_UNAUTHORIZED = 4,  // the credentials were refused
    ERROR_TLS = 5,           // TLS was required but not offered, or refused
    ERROR_AUTH = 6,          // no usable SASL mechanism
    ERROR_BIND = 7,          // resource binding or the session failed
    ERROR_CONNECTION_CLOSED = 8,
    ERROR_DOCUMENT_CLOSED = 9,  // the server ended the stream
    ERROR_SOCKET = 10,          // the connection failed; the sub-code is the socket's error
    ERROR_NETWORK_TIMEOUT = 11,
    ERROR_MISSING_USERNAME = 12,
  };
  enum HandlerLevel {
    HL_NONE = 0,
    HL_PEEK = 1,  // sees every stanza, claims none
    HL_SINGLE = 2,
    HL_SENDER = 3,
    HL_TYPE = 4,
    HL_ALL = 5,
    HL_COUNT = 6,
  };

  XmppEngine();
  ~XmppEngine();
  XmppEngine(const XmppEngine&) = delete;
  XmppEngine& operator=(const XmppEngine&) = delete;

  // Set-up, before Start().
  void SetOutputHandler(XmppOutputHandler* handler);
  void SetSessionHandler(XmppSessionHandler* handler);
  void SetUser(const Jid& bare_jid);
  void SetRequestedResource(const std::string& resource);
  void SetLanguage(const std::string& lang);
  void SetTls(TlsOptions use_tls);
  // The name the server certificate must carry, and the "to" domain of the stream header.
  void SetTlsServer(const std::string& hostname, const std::string& domain);
  void SetSaslHandler(SaslHandler* handler);  // not owned; must outlive the log-in
  // Lets the PLAIN mechanism run over a stream without TLS (only reachable without
  // TLS_REQUIRED).
  void SetAllowPlain(bool allow);
  // A prefix the server uses without declaring it (an attribute of its own on a standard
  // element): bound to `ns` for every stream of this engine, so the stream stays readable.
  // Before Start().
  void BindStreamPrefix(const std::string& prefix, const std::string& ns);

  // The log-in has begun (STATE_START).
  XmppReturnStatus Start();
  // The connection is up: send the stream header (STATE_OPENING).
  XmppReturnStatus Connect();
  // Bytes from the server.
  XmppReturnStatus HandleInput(const char* bytes, std::size_t len);
  // The TLS handshake that StartTls() asked for is done: a new stream begins.
  XmppReturnStatus TlsConnected();
  // The connection is gone; closes with `error` (and `subcode`) unless already closed.
  XmppReturnStatus ConnectionClosed(Error error, int subcode);
  // Ends the stream in order (no error is reported).
  XmppReturnStatus Disconnect();
  // Closes with an error found outside the stream (the client's pre-authentication).
  void Fail(Error error, int subcode);

  // While open: sends the stanza (written with the stream's default namespace).
  XmppReturnStatus SendStanza(const XmlElement* stanza);
  XmppReturnStatus SendRaw(std::string_view text);

  // Stream management. Resumable: open, with a session the server keeps for a resumption.
  [[nodiscard]] bool IsResumable() const;
  // The connection broke (`error`, `subcode`): the next Connect() negotiates the session's
  // resumption over a new connection; meanwhile the state stays open and stanzas sent are
  // kept. False when the session cannot be resumed. Should the resumption fail, the stream
  // closes with the first broken link's error.
  bool BeginResumption(Error error, int subcode);
  [[nodiscard]] bool IsResuming() const;
  // No new connection came up: closes with the broken link's error.
  void GiveUpResumption();
  // Asks the server for a sign of life: an acknowledgement request with stream management, a
  // ping to the server without.
  void Probe();
  // A request for an acknowledgement, or a probe, is out and unanswered.
  [[nodiscard]] bool AwaitingAnswer() const;
  // The stanzas sent and not acknowledged, oldest first; counting ends with the session.
  [[nodiscard]] std::vector<std::unique_ptr<XmlElement>> TakeUnacknowledged();
  // The "id" of the stanza whose size closed the stream (ERROR_XML); "" for any other close.
  [[nodiscard]] const std::string& RefusedStanzaId() const;

  XmppReturnStatus AddStanzaHandler(XmppStanzaHandler* handler, HandlerLevel level);
  XmppReturnStatus RemoveStanzaHandler(XmppStanzaHandler* handler);

  [[nodiscard]] State GetState() const;
  [[nodiscard]] Error GetError(int* subcode) const;
  // A copy of the server's stream error element, when that closed the stream.
  [[nodiscard]] const XmlElement* GetStreamError() const;
  [[nodiscard]] const Jid& FullJid() const;  // after binding
  [[nodiscard]] bool IsEncrypted() const;
  [[nodiscard]] std::string NextId();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace net
