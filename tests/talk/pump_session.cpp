/*
 * Signs a real TalkPump on to a local Prosody and records what its signals bring, so that a test
 * can wait for something and then inspect it. SetUp starts the server with a certificate from the
 * test's own CA, then signs Ann on through the pump and Bob through a bare session. The pump's
 * signals append to the vectors of PumpUser while WaitFor processes events, so tests wait through
 * WaitFor instead of blocking the thread.
 */
#include "pump_session.h"

#include "config/config_impl.h"
#include "net/ssl_adapter.h"
#include "storage/chat_domains.h"
#include "support/wait_until.h"
#include "talk_test_support.h"

#include <chrono>

namespace talk_test {

using namespace std::chrono_literals;
using testing_support::ProsodyServer;

PumpUser::PumpUser()
    : pump([](const std::string& host) { return std::vector<std::string>{host}; }) {
  pump.SignalRoster.connect(this, &PumpUser::OnRoster);
  pump.SignalPresence.connect(this, &PumpUser::OnPresence);
  pump.SignalMessage.connect(this, &PumpUser::OnMessage);
  pump.SignalVcard.connect(this, &PumpUser::OnVcard);
  pump.SignalRoomRoster.connect(this, &PumpUser::OnRoomRoster);
  pump.SignalRoomList.connect(this, &PumpUser::OnRoomList);
}

// The password follows the rule that SetUp uses for the accounts: "ann" signs on with
// "ann-secret". Login's outcome is read from the pump's state, and false means that it was not
// online within the 20 seconds of WaitFor.
bool PumpUser::SignOn(const std::string& user, int port) {
  net::XmppClientSettings settings;
  settings.set_user(user);
  settings.set_pass(net::CryptString(user + "-secret"));
  settings.set_host(jwtalk::ChatServerDomain());
  settings.set_resource("pc");
  settings.set_server(net::SocketAddress("127.0.0.1", port));
  pump.Login(settings);
  return WaitFor([&] { return pump.GetState() == jwtalk::PUMP_ONLINE; });
}

bool PumpUser::WaitFor(const std::function<bool()>& done) {
  return testing_support::WaitUntilProcessingEvents(done, 20s);
}

void PumpSessionTest::SetUp() {
  ASSERT_TRUE(ProsodyServer::Available()) << "prosody is not installed (./x setup installs it)";
  EnsureQtApp();
  jwbase::AppConfig().ClearSettings();
  // Has to come before either client signs on, because the server's certificate is issued by this
  // CA. The setting is static and would outlast the test, so TearDown empties it again.
  net::SSLAdapter::SetExtraCaFile(ca_.ca_cert().string());
  const auto issued = ca_.IssueServerCert(jwtalk::ChatServerDomain());
  server_ = std::make_unique<ProsodyServer>(
      dir_.path() / "prosody",
      ProsodyServer::Options{jwtalk::ChatServerDomain(), issued.cert, issued.key});
  for (const char* user : {"ann", "bob"}) {
    server_->AddUser(user, std::string(user) + "-secret");
  }
  server_->AddRosterItem("ann", Bare("bob").Str(), "Bob", "Friends");
  server_->AddRosterItem("bob", Bare("ann").Str(), "Ann", "Friends");
  ASSERT_TRUE(server_->Start());
  ann_ = std::make_unique<PumpUser>();
  BeforeSignOn(*ann_);
  ASSERT_TRUE(ann_->SignOn("ann", server_->c2s_port()));
  net::XmppClientSettings bob;
  bob.set_user("bob");
  bob.set_pass(net::CryptString("bob-secret"));
  bob.set_host(jwtalk::ChatServerDomain());
  bob.set_resource("phone");
  bob.set_server(net::SocketAddress("127.0.0.1", server_->c2s_port()));
  bob.set_use_tls(net::TLS_REQUIRED);
  ASSERT_TRUE(bob_.Login(bob, 20s));
}

void PumpSessionTest::TearDown() {
  ann_.reset();  // the pump signs off and stops before the server goes
  net::SSLAdapter::SetExtraCaFile({});
}

net::Jid PumpSessionTest::Bare(const std::string& user) {
  return net::Jid(user, jwtalk::ChatServerDomain(), "");
}

}  // namespace talk_test

namespace talk_test {

// Neither presence waits for the other. The scan starts from the beginning of the recorded
// presences each time, so one that came in earlier counts as well, and comparing bare addresses
// lets Bob match whatever his resource is.
bool PumpSessionTest::BothAvailable() {
  net::Status status;
  status.available = true;
  status.show = net::Status::kShowOnline;
  // The pump does its network work on the talk thread, so the status is posted there as a message,
  // and ownership of the data moves with it.
  ann_->pump.PostToTalkThread(jwtalk::MSG_PRESENCE_OUT,
                              std::make_unique<net::TypedMessageData<net::Status>>(status));
  bob_.SendXml("<presence xmlns='jabber:client'/>");
  return PumpUser::WaitFor([&] {
    for (const net::Status& seen : ann_->presences) {
      if (seen.jid.BareJid() == Bare("bob") && seen.available) {
        return true;
      }
    }
    return false;
  });
}

}  // namespace talk_test
