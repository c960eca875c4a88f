/*
 * Checks how a chat log-in chooses the next address to try, first through the address rotation
 * alone, then through the whole sequence. The fixture gives the sequence callbacks that write each
 * request down as a line of text, so nothing is connected or resolved. A test starts with Login,
 * plays the resolver by calling OnResolved and the failing connection by calling RetryLogin, then
 * compares the recorded lines. The order of calls matters: an answer or a failure acts on the mode
 * the earlier calls have reached.
 */
#include "talk/login_sequence.h"

#include "config/config_impl.h"
#include "talk/address_rotation.h"
#include "talk/talk_constants.h"
#include "talk_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using jwtalk::ChatProxyHost;
using jwtalk::ChatServerDomain;
using jwtalk::LoginSequence;

// A bad literal is reported with its text but does not stop the test: the ASSERT macros need a
// void function, and this one returns the address.
uint32_t Ip(const char* text) {
  uint32_t ip = 0;
  EXPECT_TRUE(net::SocketAddress::StringToIP(text, &ip)) << text;
  return ip;
}

// The first byte picks the mask: 10 keeps one byte, 172 two and 192 three. From 224 up there is no
// such network and the key is 0.
TEST(AddressRotation, NetworkKeyIsTheClassfulNetwork) {
  struct Case {
    const char* address;
    const char* network;
  };
  const Case cases[] = {{"10.1.2.3", "10.0.0.0"},
                        {"172.16.5.1", "172.16.0.0"},
                        {"192.168.1.5", "192.168.1.0"},
                        {"224.0.0.1", "0.0.0.0"},
                        {"250.1.1.1", "0.0.0.0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(jwtalk::NetworkKey(Ip(c.address)), Ip(c.network));
  }
}

// Uses the rotation up: the loop ends when Next returns false, and the order of the result is the
// order of the attempts.
std::vector<std::string> Drain(jwtalk::AddressRotation& rotation) {
  std::vector<std::string> out;
  net::SocketAddress address;
  while (rotation.Next(&address)) {
    out.push_back(address.ToString());
  }
  return out;
}

TEST(AddressRotation, TriesNewNetworksFirstOneAddressPerNetworkAndTurn) {
  talk_test::EnsureQtApp();
  jwbase::ConfigImpl config;
  jwtalk::AddressRotation rotation({"10.0.0.1", "10.0.0.2", "192.168.1.5", "224.0.0.1"},
                                   {"10.9.9.9"}, 5222, 4, config);
  EXPECT_EQ(Drain(rotation),
            (std::vector<std::string>{"192.168.1.5:5222", "10.0.0.1:5222", "10.0.0.2:5222"}));
}

TEST(AddressRotation, OrdersNetworksByEchoValuesWhenEchoIsOn) {
  talk_test::EnsureQtApp();
  jwbase::ConfigImpl config;
  config.SetValue("echo.conf", "1");
  config.SetValue("echo." + std::to_string(static_cast<int32_t>(Ip("10.0.0.0"))), "5");
  jwtalk::AddressRotation rotation({"192.168.1.5", "10.0.0.1"}, {}, 5222, 4, config);
  EXPECT_EQ(Drain(rotation), (std::vector<std::string>{"10.0.0.1:5222", "192.168.1.5:5222"}));
}

// Records what the sequence asks the pump to post.
class LoginSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override { talk_test::EnsureQtApp(); }

  // A fixed number replaces the random source, so a test can name the address mode 1 starts with.
  // Requests to clear the error are accepted but not recorded, so expected lists never show them.
  LoginSequence& Sequence(unsigned random = 0) {
    sequence_ = std::make_unique<LoginSequence>(
        config_,
        LoginSequence::Requests{
            .login =
                [this](const net::XmppClientSettings& s) {
                  posts_.push_back(
                      "login " + s.server().ToString() +
                      (s.proxy() != net::PROXY_NONE
                           ? " via " + s.proxy_host() + ":" + std::to_string(s.proxy_port())
                           : ""));
                },
            .resolve =
                [this](const std::string& host, bool whole) {
                  posts_.push_back((whole ? "whole " : "resolve ") + host);
                },
            .disconnect = [this] { posts_.push_back("disconnect"); },
            .clear_error = [] {},
        },
        [random] { return random; });
    return *sequence_;
  }
  // The sequence runs only for the default host. Port 5223 differs from the rotation's 5222, so a
  // recorded line shows whether its address came from mode 1 or mode 2.
  static net::XmppClientSettings Settings(const std::string& host = ChatServerDomain()) {
    net::XmppClientSettings settings;
    settings.set_user("ann");
    settings.set_host(host);
    settings.set_server(net::SocketAddress("xmpp.example.test", 5223));
    return settings;
  }
  // Empties the record as well, so each check sees only what was posted since the one before.
  std::vector<std::string> TakePosts() { return std::exchange(posts_, {}); }

  // Declared before sequence_ and therefore destroyed after it.
  jwbase::ConfigImpl config_;
  std::unique_ptr<LoginSequence> sequence_;
  std::vector<std::string> posts_;
};

TEST_F(LoginSequenceTest, WalksServerThenDomainThenProxyThenDisconnects) {
  config_.SetValue(jwtalk::kFallbackProxyAddressKey, "10.7.7.7");
  auto& login = Sequence(/*random=*/2);
  login.Login(Settings());
  EXPECT_EQ(TakePosts(), (std::vector<std::string>{"resolve xmpp.example.test"}));
  EXPECT_EQ(login.retry_mode(), LoginSequence::RETRY_SERVER);

  // Mode 1: two of the three addresses, from the random start 2.
  login.OnResolved("xmpp.example.test", {"10.0.0.1", "10.0.0.2", "10.0.0.3"}, false, false);
  EXPECT_TRUE(login.RetryLogin(false));
  EXPECT_TRUE(login.RetryLogin(false));
  EXPECT_EQ(TakePosts(), (std::vector<std::string>{"login 10.0.0.3:5223", "login 10.0.0.1:5223",
                                                   "whole " + ChatServerDomain()}));
  EXPECT_EQ(login.retry_mode(), LoginSequence::RETRY_DOMAIN);

  // Mode 2: the rotation, new networks first, on the XMPP port.
  login.OnResolved(ChatServerDomain(), {"10.0.0.1", "192.168.1.5"}, true, false);
  while (login.retry_mode() == LoginSequence::RETRY_DOMAIN && login.RetryLogin(false)) {
  }
  EXPECT_EQ(TakePosts(), (std::vector<std::string>{"login 192.168.1.5:5222", "login 10.0.0.1:5222",
                                                   "resolve " + ChatProxyHost()}));

  // Mode 3: the service's proxy, the fallback address added behind the resolved one.
  login.OnResolved(ChatProxyHost(), {"10.5.5.5"}, false, false);
  EXPECT_TRUE(login.RetryLogin(false));
  // False means nothing is left to try; the same call posts the disconnect.
  EXPECT_FALSE(login.RetryLogin(false));
  EXPECT_EQ(TakePosts(),
            (std::vector<std::string>{"login " + ChatServerDomain() + ":5222 via 10.5.5.5:80",
                                      "login " + ChatServerDomain() + ":5222 via 10.7.7.7:80",
                                      "disconnect"}));
  // Over: the close that the disconnect brings starts nothing more.
  EXPECT_FALSE(login.RetryLogin(false));
  EXPECT_TRUE(TakePosts().empty());
}

TEST_F(LoginSequenceTest, StartsTheNextLogInWithTheAddressThatWorked) {
  auto& login = Sequence(/*random=*/2);
  login.Login(Settings());
  login.OnResolved("xmpp.example.test", {"10.0.0.1", "10.0.0.2", "10.0.0.3"}, false, false);
  login.RetryLogin(false);  // position 0 signs on
  login.OnOpen();
  // The start moves from the random 2 to position 0, the one that signed on, and the attempts
  // count from zero again.
  EXPECT_EQ(login.rotation_start(), 0u);
  EXPECT_EQ(login.attempt_count(), 0);
  // Lost while online: retried at once with the address that had worked.
  TakePosts();
  EXPECT_TRUE(login.RetryLogin(/*online=*/true));
  EXPECT_EQ(TakePosts(), (std::vector<std::string>{"login 10.0.0.1:5223"}));
}

TEST_F(LoginSequenceTest, FillsTheProxyListWithFallbacks) {
  struct Case {
    const char* name;
    std::vector<std::string> resolved;
    bool prevent_ip;
    std::vector<std::string> list;
  };
  // The fallback address is appended unless it is already in the list or the prevent key is set.
  // With nothing resolved, the prevent key does not hold it back, and the last address is added
  // too.
  const std::vector<Case> cases = {
      {"nothing resolved", {}, true, {"10.7.7.7", "10.8.8.8"}},
      {"two resolved", {"10.1.1.1", "10.2.2.2"}, false, {"10.1.1.1", "10.2.2.2", "10.7.7.7"}},
      {"fallback among them", {"10.7.7.7", "10.2.2.2"}, false, {"10.7.7.7", "10.2.2.2"}},
      {"prevented", {"10.1.1.1"}, true, {"10.1.1.1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one config, so every key is set anew for each of them.
    config_.SetValue(jwtalk::kFallbackProxyAddressKey, "10.7.7.7");
    config_.SetValue(jwtalk::kLastIpKey, "10.8.8.8");
    config_.SetValue(jwtalk::kPreventIpKey, c.prevent_ip);
    auto& login = Sequence();
    login.Login(Settings());
    // The proxy's answer is given straight after Login, without walking modes 1 and 2; the list is
    // filled all the same.
    login.OnResolved(ChatProxyHost(), c.resolved, false, false);
    EXPECT_EQ(login.resolved(), c.list);
  }
}

TEST_F(LoginSequenceTest, EndsWithoutTheServiceProxyWhenTheUserHasOne) {
  auto settings = Settings();
  settings.set_proxy(net::PROXY_SOCKS5);
  settings.set_proxy_host("127.0.0.1");
  auto& login = Sequence();
  login.Login(settings);
  login.OnResolved("xmpp.example.test", {}, false, false);  // mode 1 has nothing: mode 2
  login.OnResolved(ChatServerDomain(), {}, true, false);    // no rotation either
  // With a proxy of the user's own, the service's proxy is never resolved, and no disconnect is
  // posted either.
  EXPECT_EQ(TakePosts(),
            (std::vector<std::string>{"resolve xmpp.example.test", "whole " + ChatServerDomain()}));
}

// Echo skips mode 1: the server named in the settings is not resolved first.
TEST_F(LoginSequenceTest, StartsWithTheWholeDomainWhenEchoIsOn) {
  config_.SetValue("echo.conf", true);
  Sequence().Login(Settings());
  EXPECT_EQ(TakePosts(), (std::vector<std::string>{"whole " + ChatServerDomain()}));
}

TEST_F(LoginSequenceTest, PostsOneLogInForAnotherServiceAndNoSequence) {
  auto& login = Sequence();
  login.Login(Settings("other.example.test"));
  EXPECT_EQ(TakePosts(), (std::vector<std::string>{"login xmpp.example.test:5223"}));
  // No sequence was started for the foreign host, so a failure has nothing to go on with.
  EXPECT_FALSE(login.RetryLogin(false));
}

// The running sequence keeps its place and posts nothing new, but later attempts have the new
// settings to work with.
TEST_F(LoginSequenceTest, ALogInDuringASequenceOnlyReplacesTheSettings) {
  auto& login = Sequence();
  login.Login(Settings());
  TakePosts();
  auto later = Settings();
  later.set_user("bob");
  login.Login(later);
  EXPECT_TRUE(TakePosts().empty());
  EXPECT_EQ(login.settings().user(), "bob");
}

TEST_F(LoginSequenceTest, ASpentRotationEndsTheSequenceAfterALostSession) {
  auto& login = Sequence();
  config_.SetValue("echo.conf", true);
  login.Login(Settings());
  login.OnResolved(ChatServerDomain(), {"10.0.0.1"}, true, false);
  login.OnOpen();
  TakePosts();
  // The rotation's one address was handed out before the session opened. Unlike mode 1, which goes
  // back to the address that worked, mode 2 has nothing left and ends without a post.
  EXPECT_FALSE(login.RetryLogin(/*online=*/true));
  EXPECT_TRUE(TakePosts().empty());
}

}  // namespace
