// The Client with the chat session against a Prosody of the test's own: what the user keeps of
// messages and of contacts' presence through crashes, dropped connections and reconnects.

#include "app/chat_session_adapter.h"
#include "app/client.h"
#include "app_test_support.h"
#include "appdata/app_constants.h"
#include "chat_test_env.h"
#include "config/config_impl.h"
#include "net/ssl_adapter.h"
#include "storage/chat_domains.h"
#include "storage/data_manager.h"
#include "storage/user_account_store.h"
#include "support/child_process.h"
#include "support/prosody_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wait_until.h"
#include "task_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::ProsodyServer;

constexpr char kToken[] = "tok-Secret-0815";
constexpr char kBobPassword[] = "bob-Secret-47";
constexpr char kUid[] = "4711";

std::string Bare(const std::string& node) { return node + "@" + ChatServerDomain(); }

class ClientChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ProsodyServer::Available()) << "prosody is not installed";
    UseFreshFolders(home_);
    jwbase::AppConfig().SetValue("main.host", ChatServerDomain());
    jwbase::AppConfig().SetValue("main.server", "127.0.0.1");
    GetUserAccountStore().CreateTable((home_ / "data").string());
    net::SSLAdapter::SetExtraCaFile(ca_.ca_cert().string());
    const auto issued = ca_.IssueServerCert(ChatServerDomain());
    server_ = std::make_unique<ProsodyServer>(
        dir_.path() / "prosody",
        ProsodyServer::Options{ChatServerDomain(), issued.cert, issued.key});
    // The user signs on with the application's account and a token, as the log-in panel does.
    app_id_ = appdata::GetAppRegistration().app_id;
    server_->AddUser(app_id_, kToken);
    server_->AddUser("bob", kBobPassword);
    server_->AddRosterItem(app_id_, Bare("bob"), "Bob", "Friends");
    server_->AddRosterItem("bob", Bare(app_id_), "Me", "Friends");
    ASSERT_TRUE(server_->Start());
    jwbase::AppConfig().SetValue("main.port", server_->c2s_port());
  }
  void TearDown() override { net::SSLAdapter::SetExtraCaFile({}); }

  // Bob, on a bare client of the test's own.
  bool BobLogsIn() {
    net::XmppClientSettings settings;
    settings.set_user("bob");
    settings.set_pass(net::CryptString(kBobPassword));
    settings.set_host(ChatServerDomain());
    settings.set_resource("phone");
    settings.set_server(net::SocketAddress("127.0.0.1", server_->c2s_port()));
    settings.set_use_tls(net::TLS_REQUIRED);
    if (!bob_.Login(settings, 20s)) {
      return false;
    }
    bob_.SendXml("<presence xmlns='jabber:client'/>");
    return true;
  }
  void BobSays(const std::string& body) {
    bob_.SendXml("<message xmlns='jabber:client' type='chat' to='" + Bare(app_id_) + "'><body>" +
                 body + "</body></message>");
  }
  std::string app_id_;
  testing_support::TempDir dir_;
  std::filesystem::path home_ = dir_.path() / "home";
  testing_support::TestCa ca_{dir_.path()};
  std::unique_ptr<ProsodyServer> server_;
  talk_test::TaskSession bob_;
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A hundred messages wait for a window that is never opened, and the program is killed: every
// one of them is in the history when the account's databases are opened again.
TEST_F(ClientChatTest, MessagesWaitingForAWindowSurviveAKill) {
  const std::filesystem::path output = dir_.path() / "child.out";
  testing_support::ChildProcess child(
      {{ZARN_CHAT_CHILD, home_.string(), ca_.ca_cert().string(), ChatServerDomain(),
        std::to_string(server_->c2s_port()), kUid, kToken, "bob"},
       {},
       {},
       output});
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return ReadFile(output).find("online\n") != std::string::npos; }, 30s))
      << ReadFile(output);
  ASSERT_TRUE(BobLogsIn());
  std::vector<std::string> sent;
  for (int i = 0; i < 100; ++i) {
    sent.push_back("number " + std::to_string(i));
    BobSays(sent.back());
  }
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return ReadFile(output).find("queued 100\n") != std::string::npos; }, 30s))
      << ReadFile(output);
  child.Kill();

  EXPECT_EQ(HistoryBodies(Bare(kUid), Bare("bob"), Message::kChat), sent);
}

}  // namespace
}  // namespace jwtalk
