#pragma once

#include "net/message_queue.h"
#include "net/pre_xmpp_auth.h"
#include "net/sigslot.h"
#include "net/task.h"
#include "net/xmpp_async_socket.h"
#include "net/xmpp_client_settings.h"
#include "net/xmpp_engine.h"
#include "net/xmpp_task.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace net {

// The XMPP client task: owns the engine and the socket of one connection, runs the
// pre-authentication, connects, and is the parent of the session's XMPP tasks. It ends (and
// its runner deletes it) once the engine is closed. Every received and sent byte is raised
// through SignalLogInput/SignalLogOutput, for a stream logger. Talk thread.
//
// It watches the link of the open stream: after a silence of the settings' idle time it asks
// the server for a sign of life, and a request left unanswered (nothing arriving) for the
// answer time means a dead link. A link that broke or died is replaced: with a socket
// factory and a session the server keeps (stream management), the session is resumed over a
// new connection, a few times at most; otherwise the stream closes with the socket error.
class XmppClient final : public Task,
                         public XmppClientInterface,
                         public XmppTaskParentInterface,
                         public sigslot::has_slots<>,
                         private XmppOutputHandler,
                         private XmppSessionHandler {
 public:
  explicit XmppClient(TaskParent* parent);
  ~XmppClient() override;

  // Adopts the socket and the pre-authenticator. The TLS server name and the stream's "to"
  // domain are the settings' host until SetTlsServer() says otherwise. XMPP_RETURN_BADARGUMENT
  // without a socket, XMPP_RETURN_BADSTATE when a socket was adopted already.
  XmppReturnStatus Connect(const XmppClientSettings& settings, const std::string& lang,
                           std::unique_ptr<XmppAsyncSocket> socket,
                           std::unique_ptr<PreXmppAuth> pre_auth);
  // After Connect(), before the client task starts.
  void SetTlsServer(const std::string& hostname, const std::string& domain);
  // The socket for each new connection of a resumption, built as Connect()'s was.
  void SetSocketFactory(std::function<std::unique_ptr<XmppAsyncSocket>()> factory);
  XmppReturnStatus Disconnect();

  [[nodiscard]] XmppEngine::Error GetError(int* subcode) const;
  [[nodiscard]] const XmlElement* GetStreamError() const;
  // Once closed: the stanzas sent that the server never acknowledged, oldest first.
  [[nodiscard]] std::vector<std::unique_ptr<XmlElement>> TakeUnacknowledged();
  // The "id" of a stanza whose size closed the stream; "" otherwise.
  [[nodiscard]] std::string RefusedStanzaId() const;
  XmppReturnStatus SendRaw(const std::string& text);

  // XmppClientInterface
  [[nodiscard]] const Jid& jid() const override;
  [[nodiscard]] std::string NextId() override;
  XmppReturnStatus SendStanza(const XmlElement* stanza) override;
  XmppReturnStatus AddXmppTask(XmppStanzaHandler* handler, XmppEngine::HandlerLevel level) override;
  XmppReturnStatus RemoveXmppTask(XmppStanzaHandler* handler) override;
  [[nodiscard]] XmppEngine::State GetState() const override;

  // XmppTaskParentInterface
  [[nodiscard]] TaskParent* AsTaskParent() override { return this; }
  [[nodiscard]] XmppClientInterface* GetClient() override { return this; }

  sigslot::signal1<XmppEngine::State> SignalStateChange;
  sigslot::signal2<const char*, int> SignalLogInput;
  sigslot::signal2<const char*, int> SignalLogOutput;

 protected:
  int Process(int state) override;
  int ProcessStart() override;
  int ProcessResponse() override;
  void Stop() override;

 private:
  enum { STATE_PRE_XMPP_LOGIN = STATE_NEXT, STATE_START_XMPP_LOGIN };

  // The link's timer and the deferred reconnection, off the socket's own signals.
  class LinkWatch final : public MessageHandler {
   public:
    enum : uint32_t { kTick = 1, kReconnect = 2 };
    explicit LinkWatch(XmppClient* client) : client_(client) {}
    void OnMessage(Message* msg) override;

   private:
    XmppClient* client_;
  };
  using Clock = std::chrono::steady_clock;

  int ProcessStartXmppLogin();
  void OnAuthDone();
  void AttachSocket(std::unique_ptr<XmppAsyncSocket> socket);
  void OnSocketConnected();
  void OnSocketSSLConnected();
  void OnSocketRead();
  void OnSocketClosed();
  void WatchLink();
  // (Re)schedules the next WatchLink `delay` from now.
  void ArmWatch(Clock::duration delay);
  void LinkLost(XmppEngine::Error error, int subcode);
  void Reconnect();

  // XmppOutputHandler
  void WriteOutput(const char* bytes, std::size_t len) override;
  void StartTls(const std::string& domain) override;
  void CloseConnection() override;
  // XmppSessionHandler
  void OnStateChange(int state) override;
  void OnResumed() override;

  std::unique_ptr<XmppEngine> engine_;
  std::unique_ptr<PreXmppAuth> pre_auth_;
  XmppClientSettings settings_;
  Jid user_jid_;
  bool auth_done_ = false;
  std::function<std::unique_ptr<XmppAsyncSocket>()> socket_factory_;
  LinkWatch link_watch_{this};
  bool watching_ = false;
  Clock::time_point watch_due_;  // when the next WatchLink runs, while watching
  Clock::time_point last_input_;
  Clock::time_point awaiting_since_;
  bool awaiting_ = false;
  Clock::time_point attempt_started_;
  int resume_attempts_ = 0;  // in a row, since the session was last open over a working link
  // A broken link's socket, kept until its own signal has returned.
  std::unique_ptr<XmppAsyncSocket> retired_socket_;
  std::unique_ptr<XmppAsyncSocket> socket_;  // declared last: it goes first, engine still set
};

}  // namespace net
