/*
 * Logs a real client in to a local Prosody server and checks the roster, chat, session resumption
 * and the refusal of servers it cannot verify. The fixture issues certificates from a test CA,
 * starts the server with two users and makes the client accept that CA. Client calls go through
 * Run() on the talk thread, while answers come back later through tasks whose callbacks store them
 * under a mutex for the gtest thread to poll. One test puts a relay in front of the server so that
 * it can break a connection on demand.
 */
#include "net/xmpp_client.h"

#include "net/ssl_adapter.h"
#include "net/xmpp_constants.h"
#include "resetting_relay.h"
#include "support/prosody_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wait_until.h"
#include "test_talk_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using net::XmppEngine;
using testing_support::ProsodyServer;
using testing_support::TempDir;
using testing_support::TestCa;

const net::QName kQnRosterQuery("jabber:iq:roster", "query");
const net::QName kQnRosterItem("jabber:iq:roster", "item");
const net::QName kQnRosterGroup("jabber:iq:roster", "group");
const net::QName kQnBody("jabber:client", "body");

// Asks for the roster: the request-and-response shape.
class RosterQuery final : public net::XmppTask {
 public:
  explicit RosterQuery(net::XmppTaskParentInterface* parent)
      : XmppTask(parent, XmppEngine::HL_SINGLE) {}
  // Must be set before the task starts, as HandleStanza() calls it without a check.
  std::function<void(const net::XmlElement&)> when_answered;  // talk thread

 protected:
  int ProcessStart() override {
    auto iq = MakeIq("get", net::Jid(), task_id());
    iq->AddElement(std::make_unique<net::XmlElement>(kQnRosterQuery));
    // A stanza that cannot be sent ends the task in error; otherwise it waits in ProcessResponse()
    // for the answer.
    return SendStanza(iq.get()) == net::XMPP_RETURN_OK ? STATE_RESPONSE : STATE_ERROR;
  }
  int ProcessResponse() override { return answered_ ? STATE_DONE : STATE_BLOCKED; }
  bool HandleStanza(const net::XmlElement* stanza) override {
    // Matches on the id that ProcessStart() put in the request, so answers to other requests are
    // left alone.
    if (!MatchResponseIq(stanza, net::Jid(), task_id())) {
      return false;
    }
    when_answered(*stanza);
    answered_ = true;
    // The task is blocked in ProcessResponse(), and without this wake it would not be stepped
    // again to see answered_ and finish.
    Wake();
    return true;
  }

 private:
  bool answered_ = false;
};

// What a failed log-in looked like, for the failure message.
std::string Describe(net_testing::TestTalkThread& talk) {
  int subcode = 0;
  const auto error = talk.error(&subcode);
  return "error " + std::to_string(error) + " sub-code " + std::to_string(subcode) +
         "\nsent: " + talk.sent() + "\nreceived: " + talk.received();
}

class XmppClientAgainstProsody : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ProsodyServer::Available()) << "prosody is not installed (./x setup installs it)";
    // The CA file is a static setting and not tied to one client, so TearDown() has to clear it
    // for the tests that follow.
    net::SSLAdapter::SetExtraCaFile(ca_.ca_cert().string());
  }
  void TearDown() override { net::SSLAdapter::SetExtraCaFile({}); }

  // The server always serves "localhost"; `cert_host` and `ca` change only the certificate. That
  // is how a test gets one with the wrong name or from an unknown issuer.
  std::unique_ptr<ProsodyServer> StartServer(const std::string& cert_host, bool starttls,
                                             const TestCa& ca, bool stream_management = false) {
    const auto issued = ca.IssueServerCert(cert_host);
    ProsodyServer::Options options{"localhost", issued.cert, issued.key, starttls};
    options.stream_management = stream_management;
    auto server = std::make_unique<ProsodyServer>(dir_.path(), options);
    server->AddUser("ann", "ann-secret");
    server->AddUser("bob", "bob-secret");
    server->AddRosterItem("ann", "bob@localhost", "Bob", "Friends");
    server->AddRosterItem("ann", "carl@localhost", "Carl", "Work");
    EXPECT_TRUE(server->Start()) << server->ReadLog();
    return server;
  }

  // Declared before ca_, whose initialiser uses the path: members are built in the order of
  // declaration and destroyed in reverse.
  TempDir dir_;
  TestCa ca_{dir_.path()};
};

TEST_F(XmppClientAgainstProsody, LogsInWithPlainOverStartTlsBindsAResourceAndFetchesTheRoster) {
  auto server = StartServer("localhost", /*starttls=*/true, ca_);
  net_testing::TestTalkThread talk;
  talk.Login(net_testing::LoopbackSettings("ann", "ann-secret", server->c2s_port(), "pc"));
  ASSERT_TRUE(talk.WaitForState(XmppEngine::STATE_OPEN, 20s)) << Describe(talk);
  EXPECT_EQ(talk.states().front(), XmppEngine::STATE_START);

  std::string bound;
  std::mutex mutex;
  std::unique_ptr<net::XmlElement> answer;
  // Run() blocks, so `bound` is ready when it returns. The roster answer comes later on the talk
  // thread, which is why `answer` needs the mutex and the wait below.
  talk.Run([&](net::XmppClient* client) {
    bound = client->jid().Str();
    auto query = std::make_unique<RosterQuery>(client);
    query->when_answered = [&](const net::XmlElement& stanza) {
      std::lock_guard lock(mutex);
      // Copies the stanza, since the callback is only lent a reference to it.
      answer = std::make_unique<net::XmlElement>(stanza);
    };
    net::StartTask(std::move(query));
  });
  EXPECT_EQ(bound, "ann@localhost/pc");
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        std::lock_guard lock(mutex);
        return answer != nullptr;
      },
      10s));
  EXPECT_EQ(answer->Attr(net::kQnType), "result");
  const net::XmlElement* query = answer->FirstNamed(kQnRosterQuery);
  ASSERT_NE(query, nullptr);
  std::vector<std::string> items;
  // An item's group is a child element while its jid and name are attributes, so each contact
  // becomes one string such as "bob@localhost|Bob|Friends".
  for (const auto* item = query->FirstNamed(kQnRosterItem); item != nullptr;
       item = item->NextNamed(kQnRosterItem)) {
    items.push_back(item->Attr(net::QName("", "jid")) + "|" + item->Attr(net::QName("", "name")) +
                    "|" + item->TextNamed(kQnRosterGroup));
  }
  // Sorted because the test does not depend on the order in which the server lists the contacts.
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items,
            (std::vector<std::string>{"bob@localhost|Bob|Friends", "carl@localhost|Carl|Work"}));

  // The password went out only inside TLS: the clear part of the stream ends at STARTTLS.
  const std::string sent = talk.sent();
  EXPECT_NE(sent.find("<starttls"), std::string::npos);
  EXPECT_LT(sent.find("<starttls"), sent.find("<auth"));

  talk.Run([](net::XmppClient* client) { client->Disconnect(); });
  ASSERT_TRUE(talk.WaitForState(XmppEngine::STATE_CLOSED, 10s));
  int subcode = -1;
  // A disconnect the client asked for closes the stream without an error.
  EXPECT_EQ(talk.error(&subcode), XmppEngine::ERROR_NONE);
}

TEST_F(XmppClientAgainstProsody, CarriesAChatMessageBetweenTwoConnections) {
  auto server = StartServer("localhost", /*starttls=*/true, ca_);
  net_testing::TestTalkThread ann;
  net_testing::TestTalkThread bob;
  ann.Login(net_testing::LoopbackSettings("ann", "ann-secret", server->c2s_port(), "pc"));
  bob.Login(net_testing::LoopbackSettings("bob", "bob-secret", server->c2s_port(), "phone"));
  ASSERT_TRUE(ann.WaitForState(XmppEngine::STATE_OPEN, 20s)) << Describe(ann);
  ASSERT_TRUE(bob.WaitForState(XmppEngine::STATE_OPEN, 20s)) << Describe(bob);

  std::mutex mutex;
  std::vector<std::string> bodies;
  // Bob's listener is started before Ann sends, so the message cannot arrive while nothing is
  // there to take it.
  bob.Run([&](net::XmppClient* client) {
    net::StartTask(
        std::make_unique<net_testing::MessageListener>(client, [&](const net::XmlElement& stanza) {
          std::lock_guard lock(mutex);
          bodies.push_back(stanza.Attr(net::kQnFrom) + ": " + stanza.TextNamed(kQnBody));
        }));
  });
  ann.Run([](net::XmppClient* client) {
    net::XmlElement message(net::kQnMessage);
    message.SetAttr(net::kQnTo, "bob@localhost/phone");
    message.SetAttr(net::kQnType, "chat");
    // AddElement() returns the child it now owns, so the text can be set in the same statement.
    // The body holds markup characters to show that escaping survives the trip through the server.
    message.AddElement(std::make_unique<net::XmlElement>(kQnBody))->SetBodyText("fish & <chips>");
    EXPECT_EQ(client->SendStanza(&message), net::XMPP_RETURN_OK);
  });
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        std::lock_guard lock(mutex);
        return !bodies.empty();
      },
      10s));
  // Ann's client set no sender on the stanza she built, yet Bob sees her full address with the
  // resource "pc".
  EXPECT_EQ(bodies.front(), "ann@localhost/pc: fish & <chips>");
}

// The bodies of the messages a client receives, in order.
class Inbox {
 public:
  // The listener appends on the talk thread while the test reads from its own, so both sides take
  // mutex_ and bodies() returns a copy.
  void Listen(net_testing::TestTalkThread& talk) {
    talk.Run([this](net::XmppClient* client) {
      net::StartTask(std::make_unique<net_testing::MessageListener>(
          client, [this](const net::XmlElement& stanza) {
            std::lock_guard lock(mutex_);
            bodies_.push_back(stanza.TextNamed(kQnBody));
          }));
    });
  }
  std::vector<std::string> bodies() {
    std::lock_guard lock(mutex_);
    return bodies_;
  }
  bool WaitForCount(std::size_t count) {
    // Waits for at least `count`, so a duplicate does not hang the wait; the tests compare the
    // contents or the size afterwards to catch one.
    return testing_support::WaitUntil([&] { return bodies().size() >= count; }, 30s);
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> bodies_;
};

// Returns once the client has accepted the stanza, which says nothing about its delivery. The
// client must still exist, as the pointer is used without a check.
void Say(net_testing::TestTalkThread& from, const std::string& to, const std::string& body) {
  from.Run([&](net::XmppClient* client) {
    net::XmlElement message(net::kQnMessage);
    message.SetAttr(net::kQnTo, to);
    message.SetAttr(net::kQnType, "chat");
    message.AddElement(std::make_unique<net::XmlElement>(kQnBody))->SetBodyText(body);
    EXPECT_EQ(client->SendStanza(&message), net::XMPP_RETURN_OK);
  });
}

// A connection that breaks under a session the server keeps: the session is resumed over a
// new connection and the stream never closes; what either side sent meanwhile arrives once.
// When no new connection can be made, the stream closes with the socket's error and knows
// what the server never acknowledged.
TEST_F(XmppClientAgainstProsody, ABrokenConnectionResumesTheSessionOrReportsWhatDidNotArrive) {
  auto server = StartServer("localhost", /*starttls=*/true, ca_, /*stream_management=*/true);
  talk_test::ResettingRelay relay(server->c2s_port());
  net_testing::TestTalkThread ann;
  net_testing::TestTalkThread bob;
  // Only Ann connects through the relay; Bob goes straight to the server, so a cut breaks her
  // connection and leaves his alone.
  ann.Login(net_testing::LoopbackSettings("ann", "ann-secret", relay.port(), "pc"));
  bob.Login(net_testing::LoopbackSettings("bob", "bob-secret", server->c2s_port(), "phone"));
  ASSERT_TRUE(ann.WaitForState(XmppEngine::STATE_OPEN, 20s)) << Describe(ann);
  ASSERT_TRUE(bob.WaitForState(XmppEngine::STATE_OPEN, 20s)) << Describe(bob);
  Inbox ann_gets;
  Inbox bob_gets;
  ann_gets.Listen(ann);
  bob_gets.Listen(bob);
  // An open stream does not yet prove that the session can be resumed, so the test waits for the
  // server's <enabled> before it breaks anything.
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return ann.received().find("<enabled") != std::string::npos; }, 20s));

  // Sent right before the cut, so the server may or may not have received it. In either case Bob
  // must get it exactly once.
  Say(ann, "bob@localhost/phone", "just before");
  relay.Cut();
  std::vector<std::string> sent;
  for (int i = 0; i < 5; ++i) {
    sent.push_back("meanwhile " + std::to_string(i));
    Say(bob, "ann@localhost/pc", sent.back());
  }
  ASSERT_TRUE(ann_gets.WaitForCount(sent.size())) << Describe(ann);
  ASSERT_TRUE(bob_gets.WaitForCount(1));
  // Comparing the whole list checks the order too, and shows that nothing was lost or repeated
  // across the two connections.
  EXPECT_EQ(ann_gets.bodies(), sent);
  EXPECT_EQ(bob_gets.bodies(), std::vector<std::string>{"just before"});
  EXPECT_EQ(ann.states().back(), XmppEngine::STATE_OPEN) << "the stream stayed open";
  EXPECT_NE(ann.received().find("<resumed"), std::string::npos);
  // One connection for the log-in and one for the resumption make two.
  EXPECT_EQ(relay.accepted(), 2);

  relay.Reset();  // and no new connection is taken
  // The client is expected to accept this stanza even though the relay has just dropped the
  // connection; it should turn up among the unacknowledged ones after the close.
  Say(ann, "bob@localhost/phone", "into the void");
  ASSERT_TRUE(ann.WaitForState(XmppEngine::STATE_CLOSED, 30s));
  int subcode = 0;
  EXPECT_EQ(ann.error(&subcode), XmppEngine::ERROR_SOCKET) << Describe(ann);
  const auto kept = ann.unacknowledged();
  // Searches for the one stanza instead of comparing the list, which may hold others that were not
  // acknowledged either.
  EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [](const std::string& stanza) {
    return stanza.find("into the void") != std::string::npos;
  })) << ::testing::PrintToString(kept);
  // Bob still has just the first message, so the stanza reported as unacknowledged did not reach
  // him.
  EXPECT_EQ(bob_gets.bodies().size(), 1U);
}

// One way for a log-in to be refused: how the server is set up, and the error and sub-code the
// client must then report. `trusted_ca` picks the fixture's CA or a stranger to sign the
// certificate.
struct RefusalCase {
  const char* name;
  const char* cert_host;
  bool trusted_ca;
  bool starttls;
  XmppEngine::Error error;
  int subcode;
};

TEST_F(XmppClientAgainstProsody, RefusesUntrustedServersWithoutSendingCredentials) {
  const RefusalCase kCases[] = {
      {"certificate for another host", "other.example", true, true, XmppEngine::ERROR_SOCKET,
       net::kErrorTlsHostName},
      {"certificate from an unknown CA", "localhost", false, true, XmppEngine::ERROR_SOCKET,
       net::kErrorTlsUntrusted},
      {"no STARTTLS offered", "localhost", true, false, XmppEngine::ERROR_TLS, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir other_dir;
    // The client was told only about the fixture's CA, so a certificate from this one fails as
    // untrusted even when the host name is right.
    TestCa stranger(other_dir.path(), "stranger");
    auto server = StartServer(c.cert_host, c.starttls, c.trusted_ca ? ca_ : stranger);
    net_testing::TestTalkThread talk;
    talk.Login(net_testing::LoopbackSettings("ann", "ann-secret", server->c2s_port()));
    // A refused server must close the stream; reaching STATE_OPEN does not end this wait.
    ASSERT_TRUE(talk.WaitForState(XmppEngine::STATE_CLOSED, 20s));
    int subcode = -1;
    EXPECT_EQ(talk.error(&subcode), c.error);
    EXPECT_EQ(subcode, c.subcode);
    const std::string sent = talk.sent();
    // PLAIN would carry the password in Base64, so looking for the password itself is not enough;
    // the absence of <auth shows that no credentials were sent in any form.
    EXPECT_EQ(sent.find("<auth"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("ann-secret"), std::string::npos);
    // The server goes before its data directory is removed, and the removal lets the next case
    // start afresh in the same dir_.
    server.reset();
    std::filesystem::remove_all(dir_.path() / "data");
  }
}

}  // namespace
