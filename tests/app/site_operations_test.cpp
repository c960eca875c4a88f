#include "app/site_operations.h"
#include "base/service_settings.h"
#include "config/config_impl.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

class SiteOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = jwbase::GetServiceSettings();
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
  EXPECT_EQ(JoinWithChatDomain("100001@", "/pc"), "100001@chat.example.org/pc");
}

TEST_F(SiteOperations, FormEncodingTable) {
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
    EXPECT_LE(UrlEncodeForm(c.text).size(), c.text.size() * 3);
  }
}

TEST_F(SiteOperations, ARoomNeverConfiguredIsNotCountOnly) {
  jwbase::AppConfig().ClearSettings();
  EXPECT_FALSE(IsRoomCountOnly("lunch@conference.chat.example.org"));
  jwbase::AppConfig().SetValue("muc.ismsgnumb-lunch@conference.chat.example.org", true);
  EXPECT_TRUE(IsRoomCountOnly("lunch@conference.chat.example.org"));
  EXPECT_FALSE(IsRoomCountOnly("other@conference.chat.example.org"));
  jwbase::AppConfig().ClearSettings();
}

TEST_F(SiteOperations, TheRestClientGetsTheDigestWhenTheAccountKeepsOnlyThat) {
  const RestClientSetup with_digest =
      SetupRestClient("ann", "0cc175b9c0f1b6a831c399e269772661", jwbase::SecretString("a"));
  EXPECT_EQ(with_digest.password_digest, "0cc175b9c0f1b6a831c399e269772661");
  EXPECT_TRUE(with_digest.password.empty());
  EXPECT_EQ(with_digest.api_endpoint, "http://api.example.org/restserver.do");
  EXPECT_EQ(with_digest.api_version, "1.0");
  const RestClientSetup with_password = SetupRestClient("ann", "", jwbase::SecretString("a"));
  EXPECT_TRUE(with_password.password_digest.empty());
  EXPECT_EQ(with_password.password.Reveal(), "a");
}

}  // namespace
}  // namespace jwtalk
