/*
 * Signs a TalkPump on against servers on loopback and checks its state changes, its last error,
 * the session ticket and what reaches the log. Login and AbortLogin only set things going, so each
 * test processes events until the wanted state is reached and compares afterwards. A real Prosody
 * server serves the tests for ordinary sign-on, a lost connection and proxies. A scripted server
 * plays the streams that need exact control: one without TLS, and the token challenge with its
 * replies.
 */
#include "base/service_settings.h"
#include "config/config_impl.h"
#include "net/base64.h"
#include "net/ssl_adapter.h"
#include "resetting_relay.h"
#include "storage/chat_domains.h"
#include "support/fake_xmpp_server.h"
#include "support/prosody_server.h"
#include "support/socks5_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/tinyproxy_server.h"
#include "support/wait_until.h"
#include "talk/talk_constants.h"
#include "talk/talk_pump.h"
#include "talk_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;
using jwtalk::ChatServerDomain;
using jwtalk::PumpState;
using jwtalk::TalkPump;
using testing_support::FakeXmppServer;
using testing_support::ProsodyServer;

constexpr char kPassword[] = "pw-Secret-4711";

// Writes the pump's signals down as strings in the order they arrive, with states as their
// numbers. PUMP_ONLINE shows as 1 and PUMP_CLOSED as 4, as the last entries after waiting for
// those states show.
class StateRecorder : public sigslot::has_slots<> {
 public:
  explicit StateRecorder(TalkPump& pump) {
    pump.SignalStateChanging.connect(this, &StateRecorder::OnChanging);
    pump.SignalStateChanged.connect(this, &StateRecorder::OnChanged);
    pump.SignalSignedOn.connect(this, &StateRecorder::OnSignedOn);
  }
  void OnChanging(PumpState s) { events.push_back("changing " + std::to_string(s)); }
  void OnChanged(PumpState s) { events.push_back("changed " + std::to_string(s)); }
  void OnSignedOn(const std::string& jid) { events.push_back("signed on " + jid); }
  // Hands the events over and leaves the list empty, so the next comparison covers only what
  // happened since this one.
  std::vector<std::string> Take() { return std::exchange(events, {}); }

  std::vector<std::string> events;
};

// The pump against servers on loopback whose certificate the test's own CA signed for the
// service's domain. Only the dialled loopback address resolves.
class TalkPumpLogin : public ::testing::Test {
 protected:
  // The settings are cleared so that an address stored by an earlier test, such as main.lastIP,
  // can't influence this one. The extra CA file is set before the pump exists, and it is shared by
  // the whole process, which is why TearDown takes it back.
  void SetUp() override {
    talk_test::EnsureQtApp();
    jwbase::AppConfig().ClearSettings();
    net::SSLAdapter::SetExtraCaFile(ca_.ca_cert().string());
    // Any other name gives an empty list, so attempts that go by the chat domain or the proxy's
    // name fail at once without a real lookup.
    pump_ = std::make_unique<TalkPump>([](const std::string& host) {
      return host == "127.0.0.1" ? std::vector<std::string>{host} : std::vector<std::string>{};
    });
    recorder_ = std::make_unique<StateRecorder>(*pump_);
  }
  // The recorder is connected to the pump's signals and goes first. The CA file is reset last, so
  // it stays in place for the pump's whole life.
  void TearDown() override {
    recorder_.reset();
    pump_.reset();
    net::SSLAdapter::SetExtraCaFile({});
  }

  static net::XmppClientSettings Settings(const std::string& user, const std::string& password,
                                          int port) {
    net::XmppClientSettings settings;
    settings.set_user(user);
    settings.set_pass(net::CryptString(password));
    settings.set_host(ChatServerDomain());
    settings.set_resource("pc");
    settings.set_server(net::SocketAddress("127.0.0.1", port));
    return settings;
  }
  void ExpectTicketFromSuccess(const std::string& success);
  // Processes events while it waits, as the pump's signals need that to reach the recorder. Gives
  // false if the state isn't reached within 20 seconds.
  bool WaitForState(PumpState state) {
    return testing_support::WaitUntilProcessingEvents([&] { return pump_->GetState() == state; },
                                                      20s);
  }
  // The test's own server; null, with the test failed, when it does not start (./x setup
  // installs it, so a server that is missing or will not start is a fault to see).
  std::unique_ptr<ProsodyServer> StartProsody() {
    if (!ProsodyServer::Available()) {
      ADD_FAILURE() << "prosody is not installed";
      return nullptr;
    }
    // The domain is read here, at the time of the call, so a test that changes the service's
    // domain must do so before it starts the server.
    const auto issued = ca_.IssueServerCert(ChatServerDomain());
    auto server = std::make_unique<ProsodyServer>(
        dir_ / "prosody", ProsodyServer::Options{ChatServerDomain(), issued.cert, issued.key});
    server->AddUser("ann", kPassword);
    if (!server->Start()) {
      ADD_FAILURE() << "prosody did not start";
      return nullptr;
    }
    return server;
  }

  testing_support::TempDir dir_;
  // Has to stay below dir_, because members are initialised in the order of declaration and the CA
  // writes to that directory.
  testing_support::TestCa ca_{dir_.path()};
  std::unique_ptr<TalkPump> pump_;
  std::unique_ptr<StateRecorder> recorder_;
};

// Two rounds on the same pump show that a log-out leaves it ready for another log-in, with the
// same events both times.
TEST_F(TalkPumpLogin, LogsInWithPlainLogsOutAndLogsInAgain) {
  auto server = StartProsody();
  ASSERT_NE(server, nullptr);
  talk_test::LogCapture log;
  const std::string full_jid = "signed on ann@" + ChatServerDomain() + "/pc";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    pump_->Login(Settings("ann", kPassword, server->c2s_port()));
    ASSERT_TRUE(WaitForState(jwtalk::PUMP_ONLINE));
    // The sign-on is reported before the change to online, so a receiver of that signal can't
    // assume the online state yet. State 2 is only announced as changing and has no matching
    // "changed" entry.
    EXPECT_EQ(recorder_->Take(), (std::vector<std::string>{"changing 2", "changing 3", "changed 3",
                                                           full_jid, "changing 1", "changed 1"}));
    EXPECT_EQ(jwbase::AppConfig().GetString("main.lastIP"), "127.0.0.1");
    pump_->AbortLogin();
    ASSERT_TRUE(WaitForState(jwtalk::PUMP_CLOSED));
    EXPECT_EQ(recorder_->Take(), (std::vector<std::string>{"changing 4", "changed 4"}));
    // A log-out that was asked for must not leave an error behind.
    EXPECT_EQ(pump_->GetLastError().first, net::XmppEngine::ERROR_NONE);
  }
  // This is how PLAIN sends its credentials: a zero byte, the user, a zero byte, the password, all
  // in base64. The first zero byte is built as a string of length one, since a literal would end
  // right at it.
  const std::string plain = net::Base64Encode(std::string(1, '\0') + "ann" + '\0' + kPassword);
  // Checked first, because the absence of the password would prove nothing if the stream had not
  // been logged at all.
  EXPECT_TRUE(log.Contains("mechanism")) << "the stream was logged";
  EXPECT_FALSE(log.Contains(kPassword));
  EXPECT_FALSE(log.Contains(plain));
}

TEST_F(TalkPumpLogin, RetriesALostConnectionThenComesBackOnline) {
  auto server = StartProsody();
  ASSERT_NE(server, nullptr);
  talk_test::ResettingRelay relay(server->c2s_port());
  talk_test::LogCapture log;
  pump_->Login(Settings("ann", kPassword, relay.port()));
  ASSERT_TRUE(WaitForState(jwtalk::PUMP_ONLINE));
  // Throws the sign-on events away, so that the comparison below holds only what follows the lost
  // connection.
  recorder_->Take();

  relay.Reset();  // the host vanishes: the connection is reset, new ones are refused
  ASSERT_TRUE(WaitForState(jwtalk::PUMP_CLOSED));
  // The same address at once (refused), then the domain and the proxy (nothing resolves).
  EXPECT_EQ(recorder_->Take(), (std::vector<std::string>{"changing 5", "changed 5", "changing 5",
                                                         "changed 5", "changing 4", "changed 4"}));
  EXPECT_EQ(pump_->GetLastError().first, net::XmppEngine::ERROR_SOCKET);

  // The pump has given up by now, so coming back takes a new Login on the same object once the
  // relay accepts connections again.
  relay.Listen();
  pump_->Login(Settings("ann", kPassword, relay.port()));
  ASSERT_TRUE(WaitForState(jwtalk::PUMP_ONLINE)) << log.all();
}

// The server can also be reached directly on loopback, so being online doesn't prove that the
// proxy was used. Each round therefore checks the proxy's side too: the CONNECT line in the log of
// the HTTPS proxy, or the count of relayed connections for SOCKS5.
TEST_F(TalkPumpLogin, RunsTlsThroughTheUsersHttpsOrSocksProxy) {
  auto server = StartProsody();
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(testing_support::Tinyproxy::Available()) << "tinyproxy is not installed";
  testing_support::Tinyproxy https_proxy(dir_.path(), "proxy-user", "proxy-pass");
  ASSERT_TRUE(https_proxy.Ready());
  testing_support::Socks5Server socks_proxy("proxy-user", "proxy-pass");
  for (const net::ProxyType type : {net::PROXY_HTTPS, net::PROXY_SOCKS5}) {
    SCOPED_TRACE(type);
    auto settings = Settings("ann", kPassword, server->c2s_port());
    settings.set_proxy(type);
    settings.set_proxy_host("127.0.0.1");
    settings.set_proxy_port(type == net::PROXY_HTTPS ? https_proxy.port() : socks_proxy.port());
    settings.set_use_proxy_auth(true);
    settings.set_proxy_user("proxy-user");
    settings.set_proxy_pass(net::CryptString("proxy-pass"));
    pump_->Login(settings);
    ASSERT_TRUE(WaitForState(jwtalk::PUMP_ONLINE));
    if (type == net::PROXY_HTTPS) {
      EXPECT_NE(https_proxy.Log().find("CONNECT 127.0.0.1:" + std::to_string(server->c2s_port())),
                std::string::npos)
          << https_proxy.Log();
    } else {
      EXPECT_EQ(socks_proxy.connections_relayed(), 1);
    }
    // Logs out so that the next round starts from a closed pump with the other proxy type.
    pump_->AbortLogin();
    ASSERT_TRUE(WaitForState(jwtalk::PUMP_CLOSED));
  }
}

// When neither the settings' server nor the chat domain answers, the last resort is the
// service's own HTTP proxy, which reaches the chat domain by name.
TEST_F(TalkPumpLogin, LogsInThroughTheServicesProxyAsTheLastResort) {
  ASSERT_TRUE(ProsodyServer::Available()) << "prosody is installed by ./x setup";
  ASSERT_TRUE(testing_support::Tinyproxy::Available()) << "tinyproxy is installed by ./x setup";
  testing_support::Tinyproxy service_proxy(dir_.path(), "", "");
  ASSERT_TRUE(service_proxy.Ready());
  // The proxy resolves the chat domain itself: here it is this machine.
  const jwbase::ServiceSettings saved = jwbase::GetServiceSettings();
  jwbase::ServiceSettings service = saved;
  // Set before the server starts, because the certificate and the server's options are made for
  // the domain in force at that moment.
  service.chat_domain = "localhost";
  service.chat_proxy_port = service_proxy.port();
  jwbase::SetServiceSettings(service);
  // An ASSERT that fails leaves the test early. The destructor still runs then and puts the shared
  // service settings back for the tests that follow.
  struct Restore {
    jwbase::ServiceSettings settings;
    ~Restore() { jwbase::SetServiceSettings(settings); }
  } restore{saved};
  auto server = StartProsody();
  ASSERT_TRUE(server) << "prosody is installed but did not start";
  // The port is known only once the server runs, hence the second call to SetServiceSettings.
  service.xmpp_port = server->c2s_port();
  jwbase::SetServiceSettings(service);

  // Only the proxy's name resolves; the settings' server refuses connections.
  recorder_.reset();
  pump_.reset();
  // The chat domain, "localhost" here, still resolves to nothing, so a direct attempt at it fails
  // and the proxy remains.
  pump_ = std::make_unique<TalkPump>([](const std::string& host) {
    return host == "127.0.0.1" || host == jwtalk::ChatProxyHost() ? std::vector<std::string>{"127.0.0.1"}
                                                          : std::vector<std::string>{};
  });
  recorder_ = std::make_unique<StateRecorder>(*pump_);
  talk_test::LogCapture log;
  pump_->Login(Settings("ann", kPassword, testing_support::FreeLoopbackPort()));
  ASSERT_TRUE(WaitForState(jwtalk::PUMP_ONLINE)) << log.all();
  // The CONNECT line carries the name and not an address, which shows that the proxy was left to
  // resolve the domain.
  EXPECT_NE(service_proxy.Log().find("CONNECT localhost:" + std::to_string(server->c2s_port())),
            std::string::npos)
      << service_proxy.Log();
  EXPECT_TRUE(log.Contains("retry:3")) << log.all();
  pump_->AbortLogin();
  ASSERT_TRUE(WaitForState(jwtalk::PUMP_CLOSED));
}

// The talk thread takes a second log-in message while the first is still starting as the
// same log-in: one connection, one sign-on.
TEST_F(TalkPumpLogin, ASecondLogInMessageWhileStartingIsTheSameLogIn) {
  auto server = StartProsody();
  ASSERT_NE(server, nullptr);
  talk_test::LogCapture log;
  const auto settings = Settings("ann", kPassword, server->c2s_port());
  // Both messages are posted without waiting in between, so the second can arrive while the first
  // log-in is still under way.
  pump_->PostSettings(jwtalk::MSG_LOGIN, settings);
  pump_->PostSettings(jwtalk::MSG_LOGIN, settings);
  ASSERT_TRUE(WaitForState(jwtalk::PUMP_ONLINE));
  // The second message finds the log-in starting and does nothing, or, when the stream is
  // already opening, its socket is refused by the client ("connect error, return:2"): either
  // way one socket is in use.
  const auto lines = log.lines();
  const auto sockets =
      std::count(lines.begin(), lines.end(), "XmppSocket::XmppSocket CreateAsyncSocket");
  const auto refused = std::count(lines.begin(), lines.end(), "XmppClient connect error, return:2");
  // Both outcomes come to one: either one socket and no refusal, 1 - 0, or two sockets of which
  // one was refused, 2 - 1.
  EXPECT_EQ(sockets - refused, 1) << log.all();
  EXPECT_EQ(std::count_if(recorder_->events.begin(), recorder_->events.end(),
                          [](const std::string& e) { return e.starts_with("signed on"); }),
            1);
}

TEST_F(TalkPumpLogin, RefusesToSendCredentialsWithoutTls) {
  FakeXmppServer server;
  // The features list PLAIN but no STARTTLS, so the pump could answer at once with the password in
  // clear text. It has to close with an error instead, and no auth element may have reached the
  // server.
  server.ExpectContaining("<stream:stream")
      .Inject(FakeXmppServer::StreamHeader(ChatServerDomain()) +
              FakeXmppServer::Features(FakeXmppServer::Mechanisms({"PLAIN"})));
  server.Start();
  talk_test::LogCapture log;
  pump_->Login(Settings("ann", kPassword, server.port()));
  ASSERT_TRUE(WaitForState(jwtalk::PUMP_CLOSED));
  EXPECT_NE(pump_->GetLastError().first, net::XmppEngine::ERROR_NONE);
  EXPECT_EQ(server.received().find("<auth"), std::string::npos);
}

// A scripted server that offers STARTTLS (with the test CA's certificate for the service's
// domain), then the mechanisms, and sends the challenge text.
std::unique_ptr<FakeXmppServer> TokenServer(const testing_support::TestCa& ca,
                                            const std::vector<std::string>& mechanisms,
                                            const std::string& challenge) {
  const auto issued = ca.IssueServerCert(ChatServerDomain());
  const std::string header = FakeXmppServer::StreamHeader(ChatServerDomain());
  auto server = std::make_unique<FakeXmppServer>(issued.cert, issued.key);
  // The stream header is sent twice because XMPP starts a new stream once TLS is up, and the
  // mechanisms are offered only on that second one. The server is returned before it is started,
  // so that the caller can add the rest of the script.
  server->ExpectContaining("<stream:stream")
      .Inject(header + FakeXmppServer::Features(FakeXmppServer::StartTlsFeature()))
      .ExpectContaining("starttls")
      .Inject("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>")
      .StartTls()
      .ExpectContaining("<stream:stream")
      .Inject(header + FakeXmppServer::Features(FakeXmppServer::Mechanisms(mechanisms)))
      .ExpectContaining("X-FACEBOOK-PLATFORM")
      .Inject("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" +
              net::Base64Encode(challenge) + "</challenge>");
  return server;
}

// The token mechanism against a scripted server: the exact response for the nonce, and the
// ticket of the success reply in the pump, with the success element given.
void TalkPumpLogin::ExpectTicketFromSuccess(const std::string& success) {
  // The expected answer takes the nonce from the challenge, access_token from the password and
  // api_key from the user name of the settings below: tok-EAAB-123 and app-55. The script waits
  // for exactly this text in base64.
  const std::string response = net::Base64Encode(
      "method=auth.xmpp_login&nonce=N0nce-77&access_token=tok-EAAB-123&api_key=app-55&"
      "call_id=0&v=1.0");
  // DIGEST-MD5 is offered as well, so the pump has to choose the token mechanism for the script to
  // go on.
  auto server = TokenServer(ca_, {"X-FACEBOOK-PLATFORM", "DIGEST-MD5"},
                            "version=1&method=auth.xmpp_login&nonce=N0nce-77");
  // After the success the client must open a new stream, and the server then closes. The pump
  // therefore ends in PUMP_CLOSED, and the ticket has to outlast the connection.
  server->ExpectContaining(response).Inject(success).ExpectContaining("<stream:stream").Close();
  server->Start();
  talk_test::LogCapture log;
  pump_->Login(Settings("app-55", "tok-EAAB-123", server->port()));
  ASSERT_TRUE(WaitForState(jwtalk::PUMP_CLOSED));
  EXPECT_TRUE(server->WaitUntilDone(5s));
  // failures().front() is evaluated only when the check fails, that is, when the list has an
  // entry.
  EXPECT_TRUE(server->failures().empty()) << server->failures().front();
  EXPECT_EQ(pump_->GetSessionTicket(), "ann$k1$1700000000$sig");
  // The server time matches the third part of the ticket between the dollar signs, 1700000000. The
  // tolerance of 2 leaves room for the time that passes before the check.
  EXPECT_NEAR(static_cast<double>(pump_->GetServerTime()), 1700000000.0, 2);
  // Neither the token, nor the encoded answer that contains it, nor the ticket may show up in the
  // log.
  for (const std::string& secret :
       {std::string("tok-EAAB-123"), response, std::string("ann$k1$1700000000$sig")}) {
    EXPECT_FALSE(log.Contains(secret)) << secret;
  }
}

TEST_F(TalkPumpLogin, AnswersTheTokenChallengeAndKeepsTheTicket) {
  // Here the ticket's prefix is bound to a namespace, unlike in the next test, and the rest of the
  // exchange is the same.
  ExpectTicketFromSuccess(
      "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl' xmlns:jw='urn:jw:sasl' "
      "jw:ticket='ann$k1$1700000000$sig'/>");
}

// The service need not declare its ticket's prefix: the stream stays readable.
TEST_F(TalkPumpLogin, KeepsATicketWhosePrefixTheServerNeverDeclared) {
  ExpectTicketFromSuccess(
      "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl' jw:ticket='ann$k1$1700000000$sig'/>");
}

// Without a nonce there is nothing to build an answer from, so the client has to send an abort. No
// other mechanism is offered that it could turn to, and the server's failure reply must end as
// ERROR_UNAUTHORIZED.
TEST_F(TalkPumpLogin, AbortsAChallengeWithoutANonce) {
  auto server = TokenServer(ca_, {"X-FACEBOOK-PLATFORM"}, "version=1&method=auth.xmpp_login");
  server->ExpectContaining("<abort").Inject(
      "<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><aborted/></failure>");
  server->Start();
  pump_->Login(Settings("app-55", "tok", server->port()));
  ASSERT_TRUE(WaitForState(jwtalk::PUMP_CLOSED));
  EXPECT_TRUE(server->WaitUntilDone(5s));
  EXPECT_TRUE(server->failures().empty()) << server->failures().front();
  EXPECT_EQ(pump_->GetLastError().first, net::XmppEngine::ERROR_UNAUTHORIZED);
}

}  // namespace
