/*
 * Tests small helpers that draw on the process-wide service settings and configuration: joining
 * names with the chat domain, form encoding, a per-room switch and the setup of the REST client.
 * The fixture puts known settings in place and restores the earlier ones afterwards. The log-in
 * test talks to a local HTTP server and judges the request body that arrives there.
 */
#include "app/site_operations.h"

#include "base/jwapi/rest_client.h"
#include "base/service_settings.h"
#include "config/config_impl.h"
#include "support/form_text.h"
#include "support/http_test_server.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

class SiteOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = jwbase::GetServiceSettings();
    // Starts as a copy, so settings not named here keep their values.
    jwbase::ServiceSettings settings = saved_;
    settings.chat_domain = "chat.example.org";
    settings.rest_api = "http://api.example.org/restserver.do";
    jwbase::SetServiceSettings(settings);
  }
  void TearDown() override { jwbase::SetServiceSettings(saved_); }
  jwbase::ServiceSettings saved_;
};

TEST_F(SiteOperations, ChatDomainJoins) {
  EXPECT_EQ(ChatDomainSuffix(), "@chat.example.org/");
  EXPECT_EQ(JoinWithChatDomain("@conference.", ""), "@conference.chat.example.org");
  // The domain goes between the two arguments and nothing is added, so the caller supplies the "@"
  // and "/" itself.
  EXPECT_EQ(JoinWithChatDomain("100001@", "/pc"), "100001@chat.example.org/pc");
}

TEST_F(SiteOperations, FormEncodingTable) {
  // Encoding works byte by byte, so "\xE4" becomes "%E4" without regard to a character set. The
  // zero byte needs an explicit length, because a plain literal would end before it.
  const struct {
    std::string text, encoded;
  } cases[] = {
      {"a b", "a+b"},
      {"x&y=z", "x%26y%3Dz"},
      {"\xE4", "%E4"},
      {"~()!*,-./_", "~()!*,-./_"},
      {"Az09", "Az09"},
      {"'+%\n", "%27%2B%25%0A"},
      {std::string("\0", 1), "%00"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(UrlEncodeForm(c.text), c.encoded);
    // At worst each byte turns into three characters, as with "'+%\n": 4 bytes become 12.
    EXPECT_LE(UrlEncodeForm(c.text).size(), c.text.size() * 3);
  }
}

TEST_F(SiteOperations, ARoomNeverConfiguredIsNotCountOnly) {
  jwbase::AppConfig().ClearSettings();
  EXPECT_FALSE(IsRoomCountOnly("lunch@conference.chat.example.org"));
  // The room's whole address is part of the key, so the switch holds for this room and not for the
  // other one.
  jwbase::AppConfig().SetValue("muc.ismsgnumb-lunch@conference.chat.example.org", true);
  EXPECT_TRUE(IsRoomCountOnly("lunch@conference.chat.example.org"));
  EXPECT_FALSE(IsRoomCountOnly("other@conference.chat.example.org"));
  jwbase::AppConfig().ClearSettings();
}

TEST_F(SiteOperations, TheRestClientLogsInWithTheServiceSettingsAndTheDigestWhenTheAccountKeepsIt) {
  // Created before the settings, which need its address.
  testing_support::HttpTestServer server;
  jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  settings.rest_login = server.Url("/CL.do");
  settings.rest_api = server.Url("/restserver.do");
  settings.rest_version = "1.0";
  settings.rest_api_key = "configured-key";
  jwbase::SetServiceSettings(settings);
  server.Serve("/CL.do", {.body = "<r><session_key>S</session_key><uid>5</uid></r>"});
  // A stored digest is sent as it stands and the password "a" plays no part; with an empty digest,
  // the MD5 of the password is sent instead.
  const struct {
    const char* digest;
    const char* sent;  // the password field of the log-in
  } cases[] = {
      {"ffffffffffffffffffffffffffffffff", "ffffffffffffffffffffffffffffffff"},
      {"", "0c9669ec677a29edba9daea8a68227df"},  // the MD5 of the password "a"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digest);
    // A new client for each case, so no session from the previous log-in is carried over.
    jwapi::RestClient rest;
    SetupRestClient(rest, "ann", jwbase::SecretString(c.digest), jwbase::SecretString("a"));
    ASSERT_EQ(rest.Login().code, 0);
    const auto login = server.LastRequest("/CL.do");
    ASSERT_TRUE(login.has_value());
    // Decoded first, so the checks do not depend on how the client escapes characters.
    const std::string body = testing_support::FormDecode(login->body);
    EXPECT_NE(body.find("user=ann"), std::string::npos) << body;
    EXPECT_NE(body.find(std::string("password=") + c.sent), std::string::npos) << body;
    EXPECT_NE(body.find("api_key=configured-key"), std::string::npos) << body;
    EXPECT_NE(body.find("v=1.0"), std::string::npos) << body;
  }
}

}  // namespace
}  // namespace jwtalk
