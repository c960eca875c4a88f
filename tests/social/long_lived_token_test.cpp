/*
 * Checks how a token is cut out of a form-style reply and how the exchange for a long-lived token
 * uses it. The scripted server answers the request, and WhenToken hands the HTTP status and token
 * back while Qt events are processed.
 */
#include "graph_test_support.h"
#include "social/fb_user_config_info.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <optional>

namespace kerv {
namespace {

using namespace std::chrono_literals;
using testing_support::HttpTestServer;

TEST(GetUrlParam, TakesTheFirstValue) {
  struct Case {
    const char* text;
    const char* value;
  };
  // The value runs from after the first = to the next &, or to the end. With no = it starts at the
  // beginning, so "no-equals&x" gives "no-equals"; in "a&b=c" the & before the = is passed over.
  const Case cases[] = {
      {"access_token=T1&expires=5183999", "T1"},
      {"access_token=T1", "T1"},
      {"no-equals&x", "no-equals"},
      {"a&b=c", "c"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(GetUrlParam(c.text), c.value);
  }
}

TEST(RequestLongLivedToken, SendsTheExactExchangeAndReportsTheOutcome) {
  HttpTestServer server;
  const ScopedGraphService service(server);
  // Starts from the settings ScopedGraphService has just installed, so the server's address is
  // kept while the app id and secret are added.
  GraphSettings settings = GetGraphSettings();
  settings.app_id = "123456789012345";
  settings.graph_secret = jwbase::SecretString("0123456789abcdef0123456789abcdef");
  SetGraphSettings(settings);
  FBUserConfigInfo& info = FBUserConfigInfo::Instance();
  std::optional<std::pair<int, std::string>> result;
  info.WhenToken = [&](int status, const std::string& token) { result.emplace(status, token); };

  server.Serve("/oauth/access_token", {.body = "access_token=LONG1&expires=5183999"});
  info.RequestLongLivedToken("SHORT1");
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return result.has_value(); }, 10s));
  EXPECT_EQ(*result, std::make_pair(200, std::string("LONG1")));
  EXPECT_EQ(server.LastRequest("/oauth/access_token")->target,
            "/oauth/access_token?client_id=123456789012345&client_secret="
            "0123456789abcdef0123456789abcdef&grant_type=fb_exchange_token&fb_exchange_token="
            "SHORT1");

  // Emptied so that the next wait ends on the second callback, not on the first result.
  result.reset();
  server.Serve("/oauth/access_token", {.status = 400, .body = "access_token=NO"});
  info.RequestLongLivedToken("SHORT2");
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return result.has_value(); }, 10s));
  // The body does hold a token, but with status 400 an empty one is reported.
  EXPECT_EQ(*result, std::make_pair(400, std::string()));
  // The callback refers to a local variable, while the instance outlives this test.
  info.WhenToken = nullptr;
}

}  // namespace
}  // namespace kerv
