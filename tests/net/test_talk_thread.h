#pragma once

#include "net/async_socket.h"
#include "net/pre_xmpp_auth.h"
#include "net/ssl_adapter.h"
#include "net/task.h"
#include "net/thread.h"
#include "net/xmpp_async_socket.h"
#include "net/xmpp_client.h"
#include "net/xmpp_task.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace net_testing {

// The byte stream a client of these tests logs in over: TCP, then TLS, then a proxy socket
// when the settings name one, as the application's own stack is built.
class StackedXmppSocket final : public net::XmppAsyncSocket, public sigslot::has_slots<> {
 public:
  StackedXmppSocket(net::Thread* thread, const net::XmppClientSettings& settings);
  ~StackedXmppSocket() override;

  State state() override { return state_; }
  Error error() override { return error_ != 0 ? ERROR_WINSOCK : ERROR_NONE; }
  int GetError() override { return error_; }
  bool Connect(const net::SocketAddress& address) override;
  bool Read(char* data, std::size_t len, std::size_t* len_read) override;
  bool Write(const char* data, std::size_t len) override;
  bool Close() override;
  bool StartTls(const std::string& domain) override;

 private:
  void Flush();
  void OnConnectEvent(net::AsyncSocket*);
  void OnReadEvent(net::AsyncSocket*) { SignalRead(); }
  void OnWriteEvent(net::AsyncSocket*) { Flush(); }
  void OnCloseEvent(net::AsyncSocket*, int error);

  std::unique_ptr<net::AsyncSocket> socket_;
  net::SSLAdapter* tls_ = nullptr;
  State state_ = STATE_CLOSED;
  int error_ = 0;
  std::string write_buffer_;
};

// PLAIN with an empty authorisation identity, the one mechanism the log-in tests need.
class TestPlainAuth final : public net::PreXmppAuth {
 public:
  TestPlainAuth(std::string user, net::CryptString password)
      : user_(std::move(user)), password_(std::move(password)) {}
  std::string ChooseBestSaslMechanism(const std::vector<std::string>& mechanisms,
                                      bool encrypted) override;
  std::unique_ptr<net::SaslMechanism> CreateSaslMechanism(const std::string& mechanism) override;
  void StartPreXmppAuth(const net::Jid&, const net::SocketAddress&, const net::CryptString&,
                        const std::string&, const std::string&) override {}
  bool IsAuthDone() const override { return true; }
  bool IsAuthorized() const override { return true; }
  bool HadError() const override { return false; }
  int GetError() const override { return 0; }
  net::CaptchaChallenge GetCaptchaChallenge() const override { return {}; }
  std::string GetAuthCookie() const override { return {}; }

 private:
  std::string user_;
  net::CryptString password_;
};

// Hands every message stanza to `on_message` on the talk thread: the listener shape.
class MessageListener final : public net::XmppTask {
 public:
  MessageListener(net::XmppTaskParentInterface* parent,
                  std::function<void(const net::XmlElement&)> on_message);

 protected:
  int ProcessStart() override;
  bool HandleStanza(const net::XmlElement* stanza) override;

 private:
  std::function<void(const net::XmlElement&)> on_message_;
};

// A talk thread for tests: a running net::Thread whose task runner hosts one XMPP client.
// Test code runs on the gtest thread and reaches the client only through Run().
class TestTalkThread final : public net::TaskRunner, public net::MessageHandler {
 public:
  TestTalkThread();
  ~TestTalkThread() override;

  void WakeTasks() override;
  int64_t CurrentTime() override;
  void OnMessage(net::Message* msg) override;

  // Creates the client and starts its log-in (on the talk thread).
  void Login(const net::XmppClientSettings& settings);
  // Runs `fn` on the talk thread with the client (null once it has gone).
  void Run(const std::function<void(net::XmppClient*)>& fn);

  bool WaitForState(net::XmppEngine::State state, std::chrono::milliseconds deadline);
  [[nodiscard]] std::vector<net::XmppEngine::State> states();
  [[nodiscard]] net::XmppEngine::Error error(int* subcode);
  [[nodiscard]] std::string stream_error();  // the server's stream error, written out
  [[nodiscard]] std::string sent();          // every byte the client wrote
  [[nodiscard]] std::string received();      // every byte it read
  // The stanzas the server had not acknowledged when the stream closed, written out.
  [[nodiscard]] std::vector<std::string> unacknowledged();

 private:
  void OnStateChange(net::XmppEngine::State state);
  void OnClientDone();
  void OnLogInput(const char* bytes, int len);
  void OnLogOutput(const char* bytes, int len);

  net::Thread thread_;
  net::XmppClient* client_ = nullptr;  // talk thread; owned by the runner
  std::mutex mutex_;
  std::vector<net::XmppEngine::State> states_;                  // guarded by mutex_
  net::XmppEngine::Error error_ = net::XmppEngine::ERROR_NONE;  // guarded by mutex_
  int subcode_ = 0;                                             // guarded by mutex_
  std::string stream_error_;                                    // guarded by mutex_
  std::string sent_;                                            // guarded by mutex_
  std::string received_;                                        // guarded by mutex_
  std::vector<std::string> unacknowledged_;                     // guarded by mutex_
};

// Settings for `user` at a loopback server on `port`, TLS required.
[[nodiscard]] net::XmppClientSettings LoopbackSettings(const std::string& user,
                                                       const std::string& password, int port,
                                                       const std::string& resource = "test");

}  // namespace net_testing
