/*
 * Checks how BuildXmppLoginSettings turns a LoginInfo and a configuration into the settings of the
 * XMPP client. The tests cover the choice of user name and password, the server address with its
 * fallbacks, and the conditions for using a proxy. The call gets all its input from its two
 * arguments and the process-wide service settings, so the test that changes those puts them back.
 */
#include "app/xmpp_login_settings.h"

#include "base/service_settings.h"
#include "config/config_impl.h"
#include "storage/common_accounts.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using jwtalk::BuildXmppLoginSettings;
using jwtalk::LoginInfo;

// One proxy configuration and the expected result. The auth field also decides whether user name
// and password are expected in the settings or empty texts.
struct ProxyCase {
  const char* name;
  std::map<std::string, std::string> keys;
  net::ProxyType type;
  std::string host;
  int port;
  bool auth;
};

class XmppLoginSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two keys end up in different places: main.host becomes host(), while main.server gives
    // the address to connect to.
    config_.SetValue("main.host", "chat.example");
    config_.SetValue("main.server", "127.0.0.1");
  }
  jwbase::ConfigImpl config_;
};

TEST_F(XmppLoginSettings, CredentialsAddressesAndFixedFields) {
  struct Case {
    const char* name;
    std::string account, jid, password, digest;
    std::string user, pass;
  };
  const Case cases[] = {
      {"password", "Ann@Mail.Example", "", "pw", "", "ann@mail.example", "pw"},
      {"saved digest wins", "ann", "", "pw", "0123abcd", "ann", "md5_0123abcd"},
      {"no account name: the jid's node", "", "4711@chat.example", "tok", "", "4711", "tok"},
  };
  config_.SetValue("main.port", 5300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoginInfo login;
    login.name = c.account;
    login.jid = c.jid;
    login.password = jwbase::SecretString(c.password);
    login.pwdmd5 = jwbase::SecretString(c.digest);
    const net::XmppClientSettings s = BuildXmppLoginSettings(login, config_);
    EXPECT_EQ(s.user(), c.user);
    EXPECT_EQ(s.pass().Reveal(), c.pass);
    EXPECT_EQ(s.resource(), "zarn-app_1.127");
    EXPECT_EQ(s.host(), "chat.example");
    EXPECT_EQ(s.server().ip(), 0x7f000001U);
    EXPECT_EQ(s.server().port(), 5300);
    EXPECT_EQ(s.use_tls(), net::TLS_ENABLED);
    EXPECT_TRUE(s.allow_plain());
    EXPECT_EQ(s.proxy(), net::PROXY_NONE);
  }
}

TEST_F(XmppLoginSettings, PortDefaultsTo5222) {
  LoginInfo login;
  login.name = "ann";
  // The fixture sets host and server but no main.port, so this is the default.
  EXPECT_EQ(BuildXmppLoginSettings(login, config_).server().port(), 5222);
}

// Without the "main." keys the log-in goes where the service settings say the service is.
TEST_F(XmppLoginSettings, AddressesNotConfiguredComeFromTheServiceSettings) {
  const jwbase::ServiceSettings saved = jwbase::GetServiceSettings();
  jwbase::ServiceSettings service = saved;
  service.chat_domain = "chat.local.test";
  service.xmpp_host = "127.0.0.2";
  service.xmpp_port = 5301;
  jwbase::SetServiceSettings(service);
  // The fixture's config_ holds main.host and main.server, which would hide the fallback.
  jwbase::ConfigImpl empty;
  LoginInfo login;
  login.name = "ann";
  const net::XmppClientSettings s = BuildXmppLoginSettings(login, empty);
  // Restored as soon as the settings are built, since other tests in the process read the same
  // service settings.
  jwbase::SetServiceSettings(saved);
  EXPECT_EQ(s.host(), "chat.local.test");
  EXPECT_EQ(s.server().ip(), 0x7f000002U);
  EXPECT_EQ(s.server().port(), 5301);
}

TEST_F(XmppLoginSettings, ProxyOnlyForTypeOneWithHostAndPort) {
  const std::map<std::string, std::string> creds = {
      {"proxy.auth", "1"}, {"proxy.username", "pu"}, {"proxy.passwd", "pp"}};
  auto with = [&](std::map<std::string, std::string> keys, bool auth) {
    if (auth) {
      keys.insert(creds.begin(), creds.end());
    }
    return keys;
  };
  // A proxy needs type 1, a host and a port other than 0. The credentials depend on the type and
  // not on the proxy being usable: type 1 with port 0 keeps them, type 2 or no type drops them.
  const ProxyCase cases[] = {
      {"https proxy",
       with({{"proxy.type", "1"}, {"proxy.host", "px"}, {"proxy.port", "3128"}}, false),
       net::PROXY_HTTPS, "px", 3128, false},
      {"with credentials",
       with({{"proxy.type", "1"}, {"proxy.host", "px"}, {"proxy.port", "3128"}}, true),
       net::PROXY_HTTPS, "px", 3128, true},
      {"type 2 ignored",
       with({{"proxy.type", "2"}, {"proxy.host", "px"}, {"proxy.port", "1080"}}, true),
       net::PROXY_NONE, "", 0, false},
      {"port 0: no proxy, credentials kept",
       with({{"proxy.type", "1"}, {"proxy.host", "px"}, {"proxy.port", "0"}}, true),
       net::PROXY_NONE, "", 0, true},
      {"empty host: no proxy", with({{"proxy.type", "1"}, {"proxy.port", "3128"}}, false),
       net::PROXY_NONE, "", 0, false},
      {"no type", with({{"proxy.host", "px"}, {"proxy.port", "3128"}}, true), net::PROXY_NONE, "",
       0, false},
  };
  for (const ProxyCase& c : cases) {
    SCOPED_TRACE(c.name);
    jwbase::ConfigImpl config;
    for (const auto& [key, value] : c.keys) {
      // Each value is stored as text, so the port "3128" also has to be converted to the number
      // 3128.
      config.SetValue(key, value);
    }
    LoginInfo login;
    login.name = "ann";
    const net::XmppClientSettings s = BuildXmppLoginSettings(login, config);
    EXPECT_EQ(s.proxy(), c.type);
    EXPECT_EQ(s.proxy_host(), c.host);
    EXPECT_EQ(s.proxy_port(), c.port);
    EXPECT_EQ(s.use_proxy_auth(), c.auth);
    // Where credentials are not taken over, both texts must be empty even if the configuration has
    // them, as in the row for type 2.
    EXPECT_EQ(s.proxy_user(), c.auth ? "pu" : "");
    EXPECT_EQ(s.proxy_pass().Reveal(), c.auth ? "pp" : "");
  }
}

}  // namespace
