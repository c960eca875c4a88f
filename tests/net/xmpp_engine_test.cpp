/*
 * Runs a real client log-in against a scripted fake XMPP server on the loopback and checks what
 * goes over the wire and how the connection ends. A test first queues the server's script, usually
 * the log-in and then its own steps, starts the server, and then logs in through a TestTalkThread.
 * From there it waits for engine states, since client and server run apart from the test's own
 * thread, and reads the sent text, the error or the kept stanzas. The fixture supplies a
 * certificate authority and a certificate for localhost, which the TLS step of the log-in depends
 * on.
 */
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

#include <cerrno>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using net::XmppEngine;
using testing_support::FakeXmppServer;

// Spelled exactly as the client writes it, attribute order and double quotes included, because the
// scripts compare it as text.
constexpr char kClientHeader[] =
    "<stream:stream to=\"localhost\" xml:lang=\"en\" version=\"1.0\" "
    "xmlns:stream=\"http://etherx.jabber.org/streams\" xmlns=\"jabber:client\">";

// The server's half of a log-in: STARTTLS, PLAIN and binding, with `more_features` offered
// beside binding. Features arrive in pieces, so that the client's parser meets tags cut
// anywhere.
void ScriptLogin(FakeXmppServer& server, const std::string& more_features = "") {
  // The client's header is expected three times because XMPP starts a new stream after TLS and
  // again after SASL success. SCRAM-SHA-1 is offered first, yet the script goes on only with
  // PLAIN, so a client that picked the other would fail here. The auth text carries the name and
  // password the tests give to LoopbackSettings; changing either there means changing it here too.
  // Steps that a test adds after this call follow the bind result.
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
              FakeXmppServer::Features("<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>" +
                                       more_features))
      .Expect(
          "<iq type=\"set\" id=\"1\"><bind xmlns=\"urn:ietf:params:xml:ns:xmpp-bind\">"
          "<resource>test</resource></bind></iq>")
      .Inject(
          "<iq type='result' id='1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
          "<jid>ann@localhost/test</jid></bind></iq>");
}

// Log-in settings whose link watch probes after `idle_probe` of silence and gives an answer a
// second.
net::XmppClientSettings WatchedSettings(int port, std::chrono::milliseconds idle_probe) {
  // The answer time is fixed and short, so the idle time decides which watch rule a test meets:
  // 500 ms brings a probe quickly, 10 min keeps probes out of the test.
  net::XmppClientSettings settings = net_testing::LoopbackSettings("ann", "ann-secret", port);
  settings.set_idle_probe(idle_probe);
  settings.set_answer_timeout(1s);
  return settings;
}

// Gives each test its own certificate authority and makes the client's TLS accept it for the
// length of that test.
class XmppEngineScripted : public ::testing::Test {
 protected:
  // The CA file is set through a static call and so belongs to no fixture object; TearDown has to
  // replace it, or this test's path would stay in force for later tests.
  void SetUp() override { net::SSLAdapter::SetExtraCaFile(ca_.ca_cert().string()); }
  void TearDown() override { net::SSLAdapter::SetExtraCaFile({}); }

  // The order of these three matters: members are initialised as declared, the authority writes
  // under the directory's path, and the certificate is issued by the authority.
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
  // Guards `messages`, which the listener fills from its callback while this thread polls it.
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
          // Stored as text, so nothing here refers to the stanza once the callback has returned.
          messages.push_back(stanza.Str());
        }));
  });
  // A finished script only means that the server has done its part; the client may still be
  // parsing, hence the second wait, on the message itself.
  ASSERT_TRUE(server.WaitUntilDone(20s));
  EXPECT_TRUE(server.failures().empty()) << ::testing::PrintToString(server.failures());
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        std::lock_guard lock(mutex);
        return !messages.empty();
      },
      10s));
  // The server sent single quotes and no xmlns on the message. The expected text is the parsed
  // element written out again, with the namespace it inherited from the stream made explicit.
  EXPECT_EQ(messages.front(),
            "<message xmlns=\"jabber:client\" from=\"bob@localhost/x\" type=\"chat\">"
            "<body>fish &amp; chips</body></message>");
  EXPECT_EQ(talk.sent().find("urn:xmpp:sm"), std::string::npos)
      << "a server without stream management sees none";
}

// Offered stream management is enabled before any stanza: the server's requests are answered
// with the count of stanzas since <enabled/>, a message sent asks for an acknowledgement, and
// what the server never acknowledged is known when the stream ends. A ping is answered; any
// other unknown request is refused.
TEST_F(XmppEngineScripted, StreamManagementCountsBothWaysAndKeepsWhatWasNotAcknowledged) {
  FakeXmppServer server(cert_.cert, cert_.key);
  ScriptLogin(server, "<sm xmlns='urn:xmpp:sm:3'/>");
  // The counts: after <enabled/> the server sends one message and then <r/>, so the client must
  // answer h=1. The server's own h=1 covers the one stanza the client has sent by then, "hi". The
  // ping's result and the refusal of the version query come later and get no acknowledgement
  // before the stream ends, which leaves two.
  server.Expect("<enable xmlns=\"urn:xmpp:sm:3\" resume=\"true\"/>")
      .Expect(
          "<message to=\"bob@localhost\" type=\"chat\"><body>hi</body></message>"
          "<r xmlns=\"urn:xmpp:sm:3\"/>")
      .Inject(
          "<enabled xmlns='urn:xmpp:sm:3' id='sm-1' resume='true' max='60'/>"
          "<message from='bob@localhost/x' type='chat'><body>one</body></message>"
          "<r xmlns='urn:xmpp:sm:3'/>")
      .Expect("<a xmlns=\"urn:xmpp:sm:3\" h=\"1\"/>")
      .Inject(
          "<a xmlns='urn:xmpp:sm:3' h='1'/>"
          "<iq type='get' id='p1' from='localhost'><ping xmlns='urn:xmpp:ping'/></iq>")
      .Expect("<iq type=\"result\" id=\"p1\" to=\"localhost\"/>")
      .Inject(
          "<iq type='get' id='v1' from='bob@localhost/x'>"
          "<query xmlns='jabber:iq:version'/></iq>")
      .Expect(
          "<iq type=\"error\" id=\"v1\" to=\"bob@localhost/x\"><error type=\"cancel\">"
          "<service-unavailable xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/></error></iq>")
      .Inject("</stream:stream>");
  server.Start();

  net_testing::TestTalkThread talk;
  talk.Login(net_testing::LoopbackSettings("ann", "ann-secret", server.port()));
  ASSERT_TRUE(talk.WaitForState(XmppEngine::STATE_OPEN, 20s))
      << ::testing::PrintToString(server.failures());
  talk.Run([](net::XmppClient* client) {
    // The xmlns given here is absent from the text the server expects, because jabber:client is
    // already the default namespace of the client's stream.
    auto message = net::XmlElement::ForStr(
        "<message xmlns='jabber:client' to='bob@localhost' type='chat'><body>hi</body></message>");
    client->SendStanza(message.get());
  });
  // The server's closing tag brings this state about; only then is the list of unacknowledged
  // stanzas final.
  ASSERT_TRUE(talk.WaitForState(XmppEngine::STATE_CLOSED, 20s));
  EXPECT_TRUE(server.failures().empty())
      << ::testing::PrintToString(server.failures()) << "\nsent: " << talk.sent();
  // Kept in the order of sending: the ping's answer, then the refusal. "hi" must not be among
  // them, as the server acknowledged it.
  const std::vector<std::string> kept = talk.unacknowledged();
  ASSERT_EQ(kept.size(), 2U) << "the ping's answer and the refusal";
  EXPECT_NE(kept[0].find("id=\"p1\""), std::string::npos) << kept[0];
  EXPECT_NE(kept[1].find("id=\"v1\""), std::string::npos) << kept[1];
}

// Without stream management a silent link gets a ping after the idle time; no answer in the
// answer time, and the link counts as dead.
TEST_F(XmppEngineScripted, ASilentLinkIsProbedAndGivenUpWhenTheProbeGoesUnanswered) {
  FakeXmppServer server(cert_.cert, cert_.key);
  ScriptLogin(server);
  // Matched by a part only, since the probe's id is not spelled out; its "probe-" start is checked
  // at the end. The script has no step after this one, so the ping stays unanswered.
  server.ExpectContaining("<ping xmlns=\"urn:xmpp:ping\"/>");
  server.Start();
  net_testing::TestTalkThread talk;
  talk.Login(WatchedSettings(server.port(), 500ms));
  ASSERT_TRUE(talk.WaitForState(XmppEngine::STATE_OPEN, 20s));
  // With 500 ms of silence and 1 s for the answer, the end is due some 1.5 s after the last
  // traffic, well inside this limit.
  ASSERT_TRUE(talk.WaitForState(XmppEngine::STATE_CLOSED, 20s));
  EXPECT_TRUE(server.failures().empty()) << ::testing::PrintToString(server.failures());
  int subcode = 0;
  EXPECT_EQ(talk.error(&subcode), XmppEngine::ERROR_SOCKET);
  // The timeout code tells a link given up by the watch from other socket errors, such as a failed
  // handshake.
  EXPECT_EQ(subcode, ETIMEDOUT);
  EXPECT_NE(talk.sent().find("<iq type=\"get\" id=\"probe-"), std::string::npos) << talk.sent();
}

// The link watch sleeps on a quiet link until the idle time is up; a stanza written meanwhile
// wakes it, as its acknowledgement is now awaited, and the missing one ends the link well
// before the idle time.
TEST_F(XmppEngineScripted, AStanzaSentOnAQuietLinkEndsItWhenItsAcknowledgementNeverComes) {
  FakeXmppServer server(cert_.cert, cert_.key);
  ScriptLogin(server, "<sm xmlns='urn:xmpp:sm:3'/>");
  server.Expect("<enable xmlns=\"urn:xmpp:sm:3\" resume=\"true\"/>")
      .Inject("<enabled xmlns='urn:xmpp:sm:3' id='sm-1' max='60'/>")
      .ExpectContaining("<r xmlns=\"urn:xmpp:sm:3\"/>");
  server.Start();
  net_testing::TestTalkThread talk;
  talk.Login(WatchedSettings(server.port(), 10min));
  ASSERT_TRUE(talk.WaitForState(XmppEngine::STATE_OPEN, 20s));
  // The message must be sent with stream management already on, so an open state alone is not
  // enough to go on.
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return talk.received().find("<enabled") != std::string::npos; }, 20s));
  std::this_thread::sleep_for(1s);  // a few watch periods: the watch is asleep now
  talk.Run([](net::XmppClient* client) {
    auto message = net::XmlElement::ForStr(
        "<message xmlns='jabber:client' to='bob@localhost' type='chat'><body>hi</body></message>");
    client->SendStanza(message.get());
  });
  // Far below the idle time of 10 min, so an idle probe cannot be what closes the link within this
  // wait.
  ASSERT_TRUE(talk.WaitForState(XmppEngine::STATE_CLOSED, 60s));
  EXPECT_TRUE(server.failures().empty()) << ::testing::PrintToString(server.failures());
  int subcode = 0;
  EXPECT_EQ(talk.error(&subcode), XmppEngine::ERROR_SOCKET);
  EXPECT_EQ(subcode, ETIMEDOUT);
}

// One way for a stream to break, with the error and subcode the client must report for it.
struct BrokenStreamCase {
  const char* name;
  // Whether ScriptLogin is queued ahead of `script`; if false, `script` plays the server from the
  // client's first header on.
  bool after_login;
  std::function<void(FakeXmppServer&)> script;
  XmppEngine::Error error;
  // Zero except for the socket error, where it names the failed step.
  int subcode;
};

TEST_F(XmppEngineScripted, EndsEveryBrokenStreamWithAReportedError) {
  const std::vector<BrokenStreamCase> cases = {
      {"malformed XML", true, [](FakeXmppServer& s) { s.Inject("<message><body>x</mess>"); },
       XmppEngine::ERROR_XML, 0},
      {"a 10 MB stanza", true,
       [](FakeXmppServer& s) {
         // Well-formed XML, so only its size, 10 * 1024 * 1024 = 10485760 characters of body, can
         // bring the error.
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
         // The hang-up waits for the client's hello, so that it falls inside the handshake and not
         // before it.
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
         // This header has no version attribute, which in XMPP marks a server older than 1.0.
         s.Expect(kClientHeader)
             .Inject(
                 "<stream:stream xmlns='jabber:client' "
                 "xmlns:stream='http://etherx.jabber.org/streams' id='old'>");
       },
       XmppEngine::ERROR_VERSION, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server and client for each case, so that no error or leftover input carries over.
    FakeXmppServer server(cert_.cert, cert_.key);
    if (c.after_login) {
      ScriptLogin(server);
    }
    c.script(server);
    server.Start();
    net_testing::TestTalkThread talk;
    talk.Login(net_testing::LoopbackSettings("ann", "ann-secret", server.port()));
    // Waits for the closed state alone, because the cases without a log-in never reach the open
    // one.
    ASSERT_TRUE(talk.WaitForState(XmppEngine::STATE_CLOSED, 30s));
    // Starts at a value no case expects; starting at 0 would hide a call that left it unset.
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
