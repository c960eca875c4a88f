/*
 * Runs a real XMPP client on its own thread so that gtest code can log in, wait for states and
 * look at the traffic. Login() builds the socket stack and the client on the talk thread, and the
 * client's signals then copy states, errors and bytes into fields under one mutex. The getters
 * hand out copies of those fields, so the gtest thread never touches live client objects. The
 * socket here buffers writes and turns the events of the stacked sockets into the signals the
 * client listens to.
 */
#include "test_talk_thread.h"

#include "net/base64.h"
#include "net/proxy_sockets.h"
#include "net/xmpp_constants.h"
#include "support/wait_until.h"

#include <cerrno>

namespace net_testing {
namespace {

// The message id WakeTasks() posts and OnMessage() acts on; other ids are ignored.
constexpr uint32_t kRunTasks = 3;

class PlainMechanism final : public net::SaslMechanism {
 public:
  PlainMechanism(std::string user, net::CryptString password)
      : user_(std::move(user)), password_(std::move(password)) {}
  std::string GetMechanismName() override { return "PLAIN"; }
  std::unique_ptr<net::XmlElement> StartSaslAuth() override {
    auto auth = std::make_unique<net::XmlElement>(net::kQnSaslAuth);
    auth->SetAttr(net::kQnMechanismAttr, "PLAIN");
    // PLAIN is a NUL, the user, a NUL and the password, so "ann" with "pw" gives 1 + 3 + 1 + 2 = 7
    // bytes before Base64. The first NUL is built with a count because a "\0" literal would
    // convert to an empty string.
    auth->SetBodyText(net::Base64Encode(std::string(1, '\0') + user_ + '\0' + password_.Reveal()));
    return auth;
  }

 private:
  std::string user_;
  net::CryptString password_;
};

}  // namespace

StackedXmppSocket::StackedXmppSocket(net::Thread* thread, const net::XmppClientSettings& settings) {
  // Ownership moves into socket_, and perhaps on into a proxy socket, but the adapter itself stays
  // where it is. The raw tls_ therefore remains valid and lets StartTls() reach the adapter under
  // the proxy layer.
  auto tls = std::make_unique<net::SSLAdapter>(thread->CreateAsyncSocket());
  tls_ = tls.get();
  socket_ = std::move(tls);
  const net::SocketAddress proxy(settings.proxy_host(), settings.proxy_port());
  if (settings.proxy() == net::PROXY_HTTPS) {
    socket_ = std::make_unique<net::AsyncHttpsProxySocket>(
        std::move(socket_), "zarn-test", proxy, settings.proxy_user(), settings.proxy_pass());
  } else if (settings.proxy() == net::PROXY_SOCKS5) {
    socket_ = std::make_unique<net::AsyncSocksProxySocket>(
        std::move(socket_), proxy, settings.proxy_user(), settings.proxy_pass());
  }
  // Connected only after the wrapping, so that the events come from the outermost socket and not
  // from the TLS adapter inside it.
  socket_->SignalConnectEvent.connect(this, &StackedXmppSocket::OnConnectEvent);
  socket_->SignalReadEvent.connect(this, &StackedXmppSocket::OnReadEvent);
  socket_->SignalWriteEvent.connect(this, &StackedXmppSocket::OnWriteEvent);
  socket_->SignalCloseEvent.connect(this, &StackedXmppSocket::OnCloseEvent);
}

StackedXmppSocket::~StackedXmppSocket() = default;

bool StackedXmppSocket::Connect(const net::SocketAddress& address) {
  state_ = STATE_CONNECTING;
  // A connect that fails at once is reported by the return value and error_ alone; SignalClosed is
  // not raised.
  if (socket_->Connect(address) != 0) {
    error_ = socket_->GetError();
    state_ = STATE_CLOSED;
    return false;
  }
  return true;
}

bool StackedXmppSocket::Read(char* data, std::size_t len, std::size_t* len_read) {
  // Zero and negative results both give false and leave *len_read untouched, so a caller may use
  // it only after true.
  const int got = socket_->Recv(data, len);
  if (got > 0) {
    *len_read = static_cast<std::size_t>(got);
    return true;
  }
  return false;
}

// Takes all the bytes and returns true even if the socket accepts none of them now. The rest stays
// in write_buffer_ until a write event or the end of the TLS handshake flushes it.
bool StackedXmppSocket::Write(const char* data, std::size_t len) {
  write_buffer_.append(data, len);
  Flush();
  return true;
}

void StackedXmppSocket::Flush() {
  while (!write_buffer_.empty()) {
    const int sent = socket_->Send(write_buffer_.data(), write_buffer_.size());
    if (sent <= 0) {
      return;
    }
    // Only what was accepted is dropped: of 10 bytes with 4 sent, the loop goes on with the
    // remaining 6. A result of zero or less ends the loop and keeps the order of the bytes for the
    // next Flush().
    write_buffer_.erase(0, static_cast<std::size_t>(sent));
  }
}

bool StackedXmppSocket::Close() {
  if (state_ == STATE_CLOSED) {
    return false;
  }
  socket_->Close();
  // The state changes before the signal, so a handler that calls Close() again gets false and no
  // second SignalClosed.
  state_ = STATE_CLOSED;
  SignalClosed();
  return true;
}

bool StackedXmppSocket::StartTls(const std::string& domain) {
  if (tls_->StartSSL(domain) != 0) {
    return false;
  }
  // Tells OnConnectEvent() that the next connect event means a finished handshake and not a new
  // connection.
  state_ = STATE_TLS_CONNECTING;
  return true;
}

// The same event arrives for two steps, and state_ tells them apart: first the connection itself,
// then TLS on top of it. After TLS, whatever is still buffered is flushed.
void StackedXmppSocket::OnConnectEvent(net::AsyncSocket*) {
  if (state_ == STATE_TLS_CONNECTING) {
    state_ = STATE_TLS_OPEN;
    SignalSSLConnected();
    Flush();
    return;
  }
  state_ = STATE_OPEN;
  SignalConnected();
}

void StackedXmppSocket::OnCloseEvent(net::AsyncSocket*, int error) {
  error_ = error;
  state_ = STATE_CLOSED;
  SignalClosed();
}

std::string TestPlainAuth::ChooseBestSaslMechanism(const std::vector<std::string>& mechanisms,
                                                   bool) {
  for (const auto& m : mechanisms) {
    if (m == "PLAIN") {
      return m;
    }
  }
  return {};
}

std::unique_ptr<net::SaslMechanism> TestPlainAuth::CreateSaslMechanism(
    const std::string& mechanism) {
  if (mechanism != "PLAIN") {
    return nullptr;
  }
  return std::make_unique<PlainMechanism>(user_, password_);
}

MessageListener::MessageListener(net::XmppTaskParentInterface* parent,
                                 std::function<void(const net::XmlElement&)> on_message)
    : XmppTask(parent, net::XmppEngine::HL_TYPE), on_message_(std::move(on_message)) {}

// Delivers one stanza per step. Returning STATE_START runs this step again until the queue is
// empty, then the task blocks; it never finishes by itself.
int MessageListener::ProcessStart() {
  auto stanza = NextStanza();
  if (!stanza) {
    return STATE_BLOCKED;
  }
  on_message_(*stanza);
  return STATE_START;
}

// Only queues the message, so the callback runs later from ProcessStart() and not from within this
// call.
bool MessageListener::HandleStanza(const net::XmlElement* stanza) {
  if (stanza->Name() != net::kQnMessage) {
    return false;
  }
  QueueStanza(stanza);
  return true;
}

TestTalkThread::TestTalkThread() { thread_.Start(); }

TestTalkThread::~TestTalkThread() {
  // Sockets belong to the thread's loop: they go on the thread, before the thread itself.
  thread_.Invoke([this] {
    // The runner owns the client, so this frees it along with its sockets, and client_ would
    // dangle if it were not cleared.
    DeleteTasks();
    client_ = nullptr;
  });
  // Stopping comes last because a stopped thread no longer runs what Invoke() gives it.
  thread_.Stop();
}

// Posts instead of calling RunTasks() directly, so tasks are stepped on the talk thread and a wake
// from inside a task does not re-enter the runner.
void TestTalkThread::WakeTasks() { thread_.Post(this, kRunTasks); }

int64_t TestTalkThread::CurrentTime() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TestTalkThread::OnMessage(net::Message* msg) {
  if (msg->message_id == kRunTasks) {
    RunTasks();
  }
}

void TestTalkThread::Login(const net::XmppClientSettings& settings) {
  thread_.Invoke([this, settings] {
    auto client = std::make_unique<net::XmppClient>(this);
    // The signals are connected before Connect() and StartTask(), so that the first state and the
    // first bytes are recorded too.
    client->SignalStateChange.connect(this, &TestTalkThread::OnStateChange);
    client->SignalLogInput.connect(this, &TestTalkThread::OnLogInput);
    client->SignalLogOutput.connect(this, &TestTalkThread::OnLogOutput);
    client->Connect(settings, "en", std::make_unique<StackedXmppSocket>(&thread_, settings),
                    std::make_unique<TestPlainAuth>(settings.user(), settings.pass()));
    // Supplies a new socket stack when the client needs another connection. It may be called after
    // Login() has returned, hence the copy of the settings.
    client->SetSocketFactory(
        [this, settings] { return std::make_unique<StackedXmppSocket>(&thread_, settings); });
    client->SignalDone.connect(this, &TestTalkThread::OnClientDone);
    // StartTask() hands ownership to the runner and returns a plain pointer, which is good until
    // OnClientDone() or the destructor clears it.
    client_ = net::StartTask(std::move(client));
  });
}

void TestTalkThread::OnClientDone() { client_ = nullptr; }

void TestTalkThread::Run(const std::function<void(net::XmppClient*)>& fn) {
  // Invoke() returns only after `fn` has run, which is what allows the captures by reference here
  // and in the callers' lambdas.
  thread_.Invoke([&] { fn(client_); });
}

// Also stops waiting on STATE_CLOSED, so a failed log-in does not use up the whole deadline.
// Waiting for STATE_OPEN when the last state is STATE_CLOSED ends the wait, and the final
// comparison then returns false.
bool TestTalkThread::WaitForState(net::XmppEngine::State state,
                                  std::chrono::milliseconds deadline) {
  return testing_support::WaitUntil(
             [&] {
               std::lock_guard lock(mutex_);
               return !states_.empty() &&
                      (states_.back() == state || states_.back() == net::XmppEngine::STATE_CLOSED);
             },
             deadline) &&
         states().back() == state;
}

std::vector<net::XmppEngine::State> TestTalkThread::states() {
  std::lock_guard lock(mutex_);
  return states_;
}

// Reads both values under one lock so that they belong to the same close; `subcode` must not be
// null.
net::XmppEngine::Error TestTalkThread::error(int* subcode) {
  std::lock_guard lock(mutex_);
  *subcode = subcode_;
  return error_;
}

std::string TestTalkThread::stream_error() {
  std::lock_guard lock(mutex_);
  return stream_error_;
}

std::string TestTalkThread::sent() {
  std::lock_guard lock(mutex_);
  return sent_;
}

std::string TestTalkThread::received() {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<std::string> TestTalkThread::unacknowledged() {
  std::lock_guard lock(mutex_);
  return unacknowledged_;
}

void TestTalkThread::OnStateChange(net::XmppEngine::State state) {
  int subcode = 0;
  // client_ is still null for a state change raised while Login() is setting the client up.
  const auto error = client_ != nullptr ? client_->GetError(&subcode) : net::XmppEngine::ERROR_NONE;
  const net::XmlElement* stream_error = client_ != nullptr ? client_->GetStreamError() : nullptr;
  std::vector<std::string> unacknowledged;
  if (state == net::XmppEngine::STATE_CLOSED && client_ != nullptr) {
    // Taking the stanzas removes them from the client, so it is done once, at the close, and they
    // are kept as text.
    for (const auto& stanza : client_->TakeUnacknowledged()) {
      unacknowledged.push_back(stanza->Str());
    }
  }
  // The state and the details of the close are published under the same lock. A test that sees
  // STATE_CLOSED can therefore read the error, the stream error and the unacknowledged stanzas
  // without a further wait.
  std::lock_guard lock(mutex_);
  states_.push_back(state);
  if (state == net::XmppEngine::STATE_CLOSED) {
    unacknowledged_ = std::move(unacknowledged);
    error_ = error;
    subcode_ = subcode;
    stream_error_ = stream_error != nullptr ? stream_error->Str() : std::string();
  }
}

void TestTalkThread::OnLogInput(const char* bytes, int len) {
  std::lock_guard lock(mutex_);
  received_.append(bytes, static_cast<std::size_t>(len));
}

void TestTalkThread::OnLogOutput(const char* bytes, int len) {
  std::lock_guard lock(mutex_);
  sent_.append(bytes, static_cast<std::size_t>(len));
}

net::XmppClientSettings LoopbackSettings(const std::string& user, const std::string& password,
                                         int port, const std::string& resource) {
  net::XmppClientSettings settings;
  settings.set_user(user);
  settings.set_host("localhost");
  settings.set_pass(net::CryptString(password));
  settings.set_resource(resource);
  settings.set_server(net::SocketAddress("127.0.0.1", port));
  settings.set_use_tls(net::TLS_REQUIRED);
  return settings;
}

}  // namespace net_testing
