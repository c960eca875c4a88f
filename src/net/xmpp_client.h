#pragma once

#include "net/pre_xmpp_auth.h"
#include "net/sigslot.h"
#include "net/task.h"
#include "net/xmpp_async_socket.h"
#include "net/xmpp_client_settings.h"
#include "net/xmpp_engine.h"
#include "net/xmpp_task.h"

#include <memory>
#include <string>

namespace net {

// The XMPP client task: owns the engine and the socket of one connection, runs the
// pre-authentication, connects, and is the parent of the session's XMPP tasks. It ends (and
// its runner deletes it) once the engine is closed. Every received and sent byte is raised
// through SignalLogInput/SignalLogOutput, for a stream logger. Talk thread.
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
  XmppReturnStatus Disconnect();

  [[nodiscard]] XmppEngine::Error GetError(int* subcode) const;
  [[nodiscard]] const XmlElement* GetStreamError() const;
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

  int ProcessStartXmppLogin();
  void OnAuthDone();
  void OnSocketConnected();
  void OnSocketSSLConnected();
  void OnSocketRead();
  void OnSocketClosed();

  // XmppOutputHandler
  void WriteOutput(const char* bytes, std::size_t len) override;
  void StartTls(const std::string& domain) override;
  void CloseConnection() override;
  // XmppSessionHandler
  void OnStateChange(int state) override;

  std::unique_ptr<XmppEngine> engine_;
  std::unique_ptr<PreXmppAuth> pre_auth_;
  std::unique_ptr<XmppAsyncSocket> socket_;  // declared last: it goes first, engine still set
  XmppClientSettings settings_;
  Jid user_jid_;
  bool auth_done_ = false;
};

}  // namespace net
