// The network page over the application's real store and settings file: the proxy type and
// its fields, what is stored as typed, and the password, which the file holds only in the
// keyring.

#include "mainwnd/network_panel.h"

#include "config/config_impl.h"
#include "settings_test_env.h"
#include "support/fixtures.h"
#include "support/secret_service.h"
#include "support/wait_until.h"

#include <QTest>

namespace jwtalk {
namespace {

using mainwnd_test::SettingsTest;

class NetworkPanelTest : public SettingsTest {
 protected:
  NetworkPanel& Network() { return PageOf<NetworkPanel>(ConfigWindow::kNetworkPage); }
  bool FieldsEnabled() {
    NetworkPanel& page = Network();
    const bool host = page.host().isEnabled();
    EXPECT_EQ(page.port().isEnabled(), host);
    EXPECT_EQ(page.auth().isEnabled(), host);
    EXPECT_EQ(page.username().isEnabled(), host);
    EXPECT_EQ(page.password().isEnabled(), host);
    return host;
  }
};

// The stored type chooses the case and whether the fields work; a store writes the case, or -1
// for none.
TEST_F(NetworkPanelTest, TheStoredTypeChoosesTheCase) {
  struct Case {
    const char* stored;  // null: a fresh file
    int shown;
    bool fields;
    const char* written;
  };
  const Case cases[] = {
      {nullptr, 0, false, "0"}, {"1", 1, true, "1"}, {"2", -1, false, "-1"}, {"x", 0, false, "0"}};
  jwbase::ConfigImpl& app = jwbase::AppConfig();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored != nullptr ? c.stored : "fresh");
    app.RemoveBranch("proxy.");
    if (c.stored != nullptr) {
      app.SetValue("proxy.type", c.stored);
    }
    ConfigWindow& window = Open(ConfigWindow::kNetworkPage);
    EXPECT_EQ(Network().type().index(), c.shown);
    EXPECT_EQ(FieldsEnabled(), c.fields);
    EXPECT_FALSE(window.apply().isEnabled());
    window.ApplyAll();
    EXPECT_EQ(app.GetString("proxy.type"), c.written);
  }
}

// Choosing the proxy frees its fields and is a change; choosing the same case again is none.
// What is typed is stored as it stands, a port that is no number too.
TEST_F(NetworkPanelTest, ChoosingTheProxyFreesItsFieldsAndTypedTextIsStoredAsTyped) {
  ConfigWindow& window = Open(ConfigWindow::kNetworkPage);
  Choose(Network().type(), 1);
  EXPECT_TRUE(FieldsEnabled());
  EXPECT_TRUE(window.apply().isEnabled());
  Click(window.apply());
  Choose(Network().type(), 1);
  EXPECT_FALSE(window.apply().isEnabled()) << "the same case again";

  QTest::keyClicks(&Network().host(), "10.0.0.1");
  QTest::keyClicks(&Network().port(), "abc");
  Click(Network().auth());
  QTest::keyClicks(&Network().username(), "ann");
  QTest::keyClicks(&Network().password(), "pw");
  EXPECT_TRUE(window.apply().isEnabled());
  Click(window.apply());
  jwbase::ConfigImpl& app = jwbase::AppConfig();
  EXPECT_EQ(app.GetString("proxy.host"), "10.0.0.1");
  EXPECT_EQ(app.GetString("proxy.port"), "abc");
  EXPECT_EQ(app.GetString("proxy.auth"), "1");
  EXPECT_EQ(app.GetString("proxy.username"), "ann");
  EXPECT_EQ(app.GetString("proxy.passwd"), "pw");
  EXPECT_EQ(Network().password().echoMode(), QLineEdit::Password);

  // Unmarking the authentication keeps the name and the password.
  Click(Network().auth());
  Click(window.apply());
  EXPECT_EQ(app.GetString("proxy.auth"), "0");
  EXPECT_EQ(app.GetString("proxy.username"), "ann");
  EXPECT_EQ(app.GetString("proxy.passwd"), "pw");
}

// The settings file holds the keyring's reference and never the password, which the desktop's
// keyring holds; a password left in clear by an older file is shown and moves to the keyring
// at the next save.
TEST_F(NetworkPanelTest, ThePasswordReachesTheKeyringAndNeverTheFile) {
  ASSERT_TRUE(testing_support::PrivateSecretService::Available())
      << "dbus-daemon or gnome-keyring-daemon is not installed";
  testing_support::PrivateSecretService keyring(client_.home.path() / "keyring");
  ASSERT_TRUE(keyring.running());
  jwbase::ConfigImpl& app = jwbase::AppConfig();
  testing_support::WriteFileBytes(
      conf_, "proxy\n{\n    type 1\n    host 127.0.0.1\n    auth 1\n    passwd old-Clear-42\n}\n");
  ASSERT_TRUE(app.Load(conf_.string()));
  ConfigWindow& window = Open(ConfigWindow::kNetworkPage);
  EXPECT_EQ(Network().password().text(), "old-Clear-42");
  app.Save();
  EXPECT_EQ(testing_support::ReadFileBytes(conf_).find("old-Clear-42"), std::string::npos);

  Network().password().clear();
  QTest::keyClicks(&Network().password(), "new-Secret-77");
  Click(window.ok());
  app.Save();
  // The keyring takes the password after the save returns.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !app.SecretsPending(); },
                                                         std::chrono::seconds(30)));
  const std::string file = testing_support::ReadFileBytes(conf_);
  EXPECT_NE(file.find("passwd \"(in keyring)\""), std::string::npos) << file;
  EXPECT_EQ(file.find("new-Secret-77"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(client_.home.path() / "mainsys.secrets"))
      << "the desktop's keyring, not the file beside the settings";

  jwbase::ConfigImpl reread;
  ASSERT_TRUE(reread.Load(conf_.string()));
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !reread.SecretsPending(); },
                                                         std::chrono::seconds(30)));
  EXPECT_EQ(reread.GetString("proxy.passwd"), "new-Secret-77");
}

}  // namespace
}  // namespace jwtalk
