/*
 * Logs a client in to a prosody server through an HTTPS and a SOCKS5 proxy, with the right proxy
 * password and with a wrong one. The server, the proxies and the test certificate authority are
 * set up once and shared, while each case gets its own settings and TestTalkThread. A good case
 * must reach STATE_OPEN by way of the proxy; a bad one must close with a proxy error.
 */
#include "net/proxy_sockets.h"

#include "net/ssl_adapter.h"
#include "support/child_process.h"
#include "support/prosody_server.h"
#include "support/socks5_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/tinyproxy_server.h"
#include "test_talk_thread.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using net::XmppEngine;
using testing_support::ProsodyServer;
using testing_support::TempDir;
using testing_support::Tinyproxy;

// The XMPP account is right in every row, so only the proxy password decides whether a login
// succeeds.
struct ProxyCase {
  const char* name;
  net::ProxyType type;
  const char* password;  // what the client offers; the proxies want "right-secret"
  bool logs_in;
};

TEST(ProxySockets, LogInThroughAnHttpsOrSocks5ProxyAndReportRefusedCredentials) {
  // A missing program fails the test instead of skipping it.
  ASSERT_TRUE(ProsodyServer::Available()) << "prosody is not installed (./x setup installs it)";
  ASSERT_FALSE(testing_support::FindProgram("tinyproxy").empty())
      << "tinyproxy is not installed (./x setup installs it)";
  TempDir dir;
  testing_support::TestCa ca(dir.path());
  // The server's certificate comes from this temporary authority, so the client has to know it
  // before the first login.
  net::SSLAdapter::SetExtraCaFile(ca.ca_cert().string());
  const auto issued = ca.IssueServerCert("localhost");
  ProsodyServer server(dir.path(), {"localhost", issued.cert, issued.key, true});
  server.AddUser("ann", "ann-secret");
  ASSERT_TRUE(server.Start());
  Tinyproxy http_proxy(dir.path(), "zarn", "right-secret");
  ASSERT_TRUE(http_proxy.Ready());
  testing_support::Socks5Server socks_proxy("zarn", "right-secret");

  const ProxyCase kCases[] = {
      {"HTTPS proxy", net::PROXY_HTTPS, "right-secret", true},
      {"SOCKS5 proxy", net::PROXY_SOCKS5, "right-secret", true},
      {"HTTPS proxy, wrong password", net::PROXY_HTTPS, "wrong", false},
      {"SOCKS5 proxy, wrong password", net::PROXY_SOCKS5, "wrong", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto settings = net_testing::LoopbackSettings("ann", "ann-secret", server.c2s_port());
    settings.set_proxy(c.type);
    settings.set_proxy_host("127.0.0.1");
    settings.set_proxy_port(c.type == net::PROXY_HTTPS ? http_proxy.port() : socks_proxy.port());
    settings.set_use_proxy_auth(true);
    settings.set_proxy_user("zarn");
    settings.set_proxy_pass(net::CryptString(c.password));
    // The SOCKS5 proxy serves several cases, so its counter is compared with the value before this
    // login. One more connection shows that the client did not go straight to the server.
    const int relayed_before = socks_proxy.connections_relayed();

    net_testing::TestTalkThread talk;
    talk.Login(settings);
    if (c.logs_in) {
      ASSERT_TRUE(talk.WaitForState(XmppEngine::STATE_OPEN, 20s));
      if (c.type == net::PROXY_SOCKS5) {
        EXPECT_EQ(socks_proxy.connections_relayed(), relayed_before + 1);
      } else {
        EXPECT_NE(http_proxy.Log().find("CONNECT"), std::string::npos);
      }
      talk.Run([](net::XmppClient* client) { client->Disconnect(); });
    } else {
      ASSERT_TRUE(talk.WaitForState(XmppEngine::STATE_CLOSED, 20s));
      int subcode = 0;
      EXPECT_EQ(talk.error(&subcode), XmppEngine::ERROR_SOCKET);
      // ERROR_SOCKET alone does not tell a refused proxy login from another connection failure;
      // the subcode does.
      EXPECT_EQ(subcode, net::kErrorProxyAuth) << net::SocketErrorText(subcode);
      EXPECT_TRUE(talk.sent().empty()) << "nothing of the stream passes a proxy that refused";
    }
  }
  net::SSLAdapter::SetExtraCaFile({});
}

}  // namespace
