#include "net/xmpp_engine.h"

#include "net/async_socket.h"
#include "net/ssl_adapter.h"
#include "net/xmpp_constants.h"
#include "support/fake_xmpp_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wait_until.h"
#include "test_talk_thread.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using namespace std::chrono_literals;
using net::XmppEngine;
using testing_support::FakeXmppServer;

constexpr char kClientHeader[] =
    "<stream:stream to=\"localhost\" xml:lang=\"en\" version=\"1.0\" "
    "xmlns:stream=\"http://etherx.jabber.org/streams\" xmlns=\"jabber:client\">";

// The server's half of a log-in: STARTTLS, PLAIN and binding. Features arrive in pieces, so
// that the client's parser meets tags cut anywhere.
void ScriptLogin(FakeXmppServer& server) {
  server.Expect(kClientHeader)
      .InjectInPieces(FakeXmppServer::StreamHeader() +
                          FakeXmppServer::Features(FakeXmppServer::StartTlsFeature()),
                      5)
      .Expect("<starttls xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>")
      .Inject("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>")
      .StartTls()
      .Expect(kClientHeader)
      .Inject(FakeXmppServer::StreamHeader() +
              FakeXmppServer::Features(FakeXmppServer::Mechanisms({"SCRAM-SHA-1", "PLAIN"})))
      .Expect(
          "<auth xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\" mechanism=\"PLAIN\">"
          "AGFubgBhbm4tc2VjcmV0</auth>")
      .Inject("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>")
      .Expect(kClientHeader)
      .Inject(FakeXmppServer::StreamHeader() +
              FakeXmppServer::Features("<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"))
      .Expect(
          "<iq type=\"set\" id=\"1\"><bind xmlns=\"urn:ietf:params:xml:ns:xmpp-bind\">"
          "<resource>test</resource></bind></iq>")
      .Inject(
          "<iq type='result' id='1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
          "<jid>ann@localhost/test</jid></bind></iq>");
}

class XmppEngineScripted : public ::testing::Test {
 protected:
  void SetUp() override { net::SSLAdapter::SetExtraCaFile(ca_.ca_cert().string()); }
  void TearDown() override { net::SSLAdapter::SetExtraCaFile({}); }

  testing_support::TempDir dir_;
  testing_support::TestCa ca_{dir_.path()};
  testing_support::TestCa::Issued cert_ = ca_.IssueServerCert("localhost");
};

TEST_F(XmppEngineScripted, LogsInAndDeliversAStanzaThatArrivesInManyPieces) {
  FakeXmppServer server(cert_.cert, cert_.key);
  ScriptLogin(server);
  server.InjectInPieces(
      "<message from='bob@localhost/x' type='chat'><body>fish &amp; chips</body></message>", 3);
  server.Start();

  net_testing::TestTalkThread talk;
  std::mutex mutex;
  std::vector<std::string> messages;
  talk.Login(net_testing::LoopbackSettings("ann", "ann-secret", server.port()));
  ASSERT_TRUE(talk.WaitForState(XmppEngine::STATE_OPEN, 20s))
      << ::testing::PrintToString(server.failures()) << "\nreceived: " << talk.received()
      << "\nsent: " << talk.sent();
  talk.Run([&](net::XmppClient* client) {
    net::StartTask(
        std::make_unique<net_testing::MessageListener>(client, [&](const net::XmlElement& stanza) {
          std::lock_guard lock(mutex);
          messages.push_back(stanza.Str());
        }));
  });
  ASSERT_TRUE(server.WaitUntilDone(20s));
  EXPECT_TRUE(server.failures().empty()) << ::testing::PrintToString(server.failures());
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        std::lock_guard lock(mutex);
        return !messages.empty();
      },
      10s));
  EXPECT_EQ(messages.front(),
            "<message xmlns=\"jabber:client\" from=\"bob@localhost/x\" type=\"chat\">"
            "<body>fish &amp; chips</body></message>");
}

struct BrokenStreamCase {
  const char* name;
  bool after_login;
  std::function<void(FakeXmppServer&)> script;
  XmppEngine::Error error;
  int subcode;
};

TEST_F(XmppEngineScripted, EndsEveryBrokenStreamWithAReportedError) {
  const std::vector<BrokenStreamCase> cases = {
      {"malformed XML", true, [](FakeXmppServer& s) { s.Inject("<message><body>x</mess>"); },
       XmppEngine::ERROR_XML, 0},
      {"a 10 MB stanza", true,
       [](FakeXmppServer& s) {
         s.Inject("<message><body>" + std::string(10 * 1024 * 1024, 'a') + "</body></message>");
       },
       XmppEngine::ERROR_XML, 0},
      {"a DOCTYPE with entities", true,
       [](FakeXmppServer& s) { s.Inject("<!DOCTYPE x [<!ENTITY a 'aaaa'>]>"); },
       XmppEngine::ERROR_XML, 0},
      {"a stream error", true,
       [](FakeXmppServer& s) {
         s.Inject(
             "<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
             "</stream:error>");
       },
       XmppEngine::ERROR_STREAM, 0},
      {"the end of the stream", true, [](FakeXmppServer& s) { s.Inject("</stream:stream>"); },
       XmppEngine::ERROR_DOCUMENT_CLOSED, 0},
      {"a hang-up in the middle of TLS", false,
       [](FakeXmppServer& s) {
         s.Expect(kClientHeader)
             .Inject(FakeXmppServer::StreamHeader() +
                     FakeXmppServer::Features(FakeXmppServer::StartTlsFeature()))
             .Expect("<starttls xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>")
             .Inject("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>")
             .ExpectContaining("\x16\x03")  // the start of the client's TLS hello
             .Close();
       },
       XmppEngine::ERROR_SOCKET, net::kErrorTlsHandshake},
      {"a server that speaks no XMPP 1.0", false,
       [](FakeXmppServer& s) {
         s.Expect(kClientHeader)
             .Inject(
                 "<stream:stream xmlns='jabber:client' "
                 "xmlns:stream='http://etherx.jabber.org/streams' id='old'>");
       },
       XmppEngine::ERROR_VERSION, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeXmppServer server(cert_.cert, cert_.key);
    if (c.after_login) {
      ScriptLogin(server);
    }
    c.script(server);
    server.Start();
    net_testing::TestTalkThread talk;
    talk.Login(net_testing::LoopbackSettings("ann", "ann-secret", server.port()));
    ASSERT_TRUE(talk.WaitForState(XmppEngine::STATE_CLOSED, 30s));
    int subcode = -1;
    EXPECT_EQ(talk.error(&subcode), c.error);
    EXPECT_EQ(subcode, c.subcode) << net::SocketErrorText(subcode);
    if (c.error == XmppEngine::ERROR_STREAM) {
      EXPECT_NE(talk.stream_error().find("<conflict"), std::string::npos) << talk.stream_error();
    }
    EXPECT_TRUE(server.WaitUntilClientGone(10s)) << "the client hangs up after the error";
  }
}

}  // namespace
