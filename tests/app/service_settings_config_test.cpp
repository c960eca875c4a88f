/*
 * Checks that keys under "service." in the configuration replace the matching service settings,
 * and that printing the settings keeps secrets out of the text. Each test fills objects of its
 * own, so no state passes between them. Expected defaults are read from a fresh ServiceSettings
 * and not written out, so changing a default does not break the tests.
 */
#include "app/service_settings_config.h"
#include "config/config_impl.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using jwtalk::ServiceSettingsFromConfig;

TEST(ServiceSettingsFromConfig, ConfiguredKeysReplaceTheDefaultsAndOnlyThose) {
  jwbase::ConfigImpl config;
  config.SetValue("service.chat_domain", "chat.localhost");
  config.SetValue("service.xmpp_port", "45123");
  config.SetValue("service.rest_secret", "0123456789abcdef0123456789abcdef");
  config.SetValue("service.ca_file", "/tmp/ca.pem");
  // Same key name under another branch: it must not reach chat_domain.
  config.SetValue("other.chat_domain", "not.this");
  const jwbase::ServiceSettings defaults;
  const jwbase::ServiceSettings settings = ServiceSettingsFromConfig(config);
  EXPECT_EQ(settings.chat_domain, "chat.localhost");
  EXPECT_EQ(settings.xmpp_port, 45123);
  EXPECT_EQ(settings.rest_secret.Reveal(), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(settings.ca_bundle, "/tmp/ca.pem");
  EXPECT_EQ(settings.web_root, defaults.web_root);
  EXPECT_EQ(settings.app_secret.Reveal(), defaults.app_secret.Reveal());
}

TEST(ServiceSettingsFromConfig, APortThatIsNoPortKeepsTheDefault) {
  // 0 and 65536 lie just outside the range 1 to 65535. "5222x" shows that the whole text has to be
  // a number, not just its beginning.
  for (const char* text : {"0", "65536", "-1", "5222x", ""}) {
    SCOPED_TRACE(text);
    jwbase::ConfigImpl config;
    config.SetValue("service.xmpp_port", text);
    EXPECT_EQ(ServiceSettingsFromConfig(config).xmpp_port, jwbase::ServiceSettings().xmpp_port);
  }
}

TEST(ServiceSettings, PrintsEveryKeyButNoSecret) {
  jwbase::ServiceSettings settings;
  settings.rest_secret = jwbase::SecretString("b6558af367f7370aa0d9d6b4ea14e314");
  std::ostringstream text;
  text << settings;
  // Walks the table of fields, so a setting added there is checked without a change here.
  for (const auto& field : jwbase::ServiceSettingFields()) {
    EXPECT_NE(text.str().find(std::string(field.key) + " = "), std::string::npos) << field.key;
  }
  EXPECT_NE(text.str().find("rest_secret = ***"), std::string::npos);
  EXPECT_EQ(text.str().find(settings.rest_secret.Reveal()), std::string::npos);
  EXPECT_EQ(text.str().find(settings.app_secret.Reveal()), std::string::npos);
  EXPECT_EQ(text.str().find(settings.stat_signing_key.Reveal()), std::string::npos);
}

}  // namespace
