/*
 * Backs the settings-window tests with real stores under the client double's temporary home. The
 * constructor points the application store and the autostart lookup there before a window exists,
 * signing in selects the user's store, and opening a page builds the window over the same client.
 * Changes signalled by the user store pass through a recorder into the fixture's list.
 */
#include "settings_test_env.h"

#include "config/config_impl.h"
#include "ctrls/switch_ctrl.h"
#include "net/sigslot.h"

#include <QTest>

#include <cstdlib>

namespace mainwnd_test {

class SettingsTest::Recorder : public sigslot::has_slots<> {
 public:
  explicit Recorder(std::vector<std::pair<std::string, std::string>>& out) : out_(out) {
    jwbase::UserConfig().changed.connect(this, &Recorder::OnChanged);
  }

 private:
  void OnChanged(const std::string& key, const std::string& value) {
    out_.emplace_back(key, value);
  }
  std::vector<std::pair<std::string, std::string>>& out_;
};

SettingsTest::SettingsTest() : conf_(client_.home.path() / "mainsys.conf") {
  jwbase::AppConfig().SetValue("run.config-file", conf_.string());
  // The system's autostart folder of the home, not the machine's.
  setenv("XDG_CONFIG_DIRS", (client_.home.path() / "system").c_str(), 1);
}

// The recorder and the window go first, while the list and the counter their callbacks write to
// still exist.
SettingsTest::~SettingsTest() {
  recorder_.reset();
  window_.reset();
  unsetenv("XDG_CONFIG_DIRS");
}

void SettingsTest::SignIn() {
  (void)client_.config.SetUser("4711");  // false: a fresh user has no file yet
  ASSERT_EQ(client_.config.Uid(), 4711);
}

jwtalk::ConfigWindow& SettingsTest::Open(int page) {
  window_ = std::make_unique<jwtalk::ConfigWindow>(client_, page);
  window_->WhenClose = [this] { ++closes_; };
  window_->Open();
  return *window_;
}

void SettingsTest::Click(QAbstractButton& button) {
  if (button.isEnabled()) {
    button.click();
  }
}

void SettingsTest::Choose(ctrls::Switch& choice, int index) {
  const QPoint at = choice.CaseRect(index).center();
  QTest::mousePress(&choice, Qt::LeftButton, {}, at);
  QTest::mouseRelease(&choice, Qt::LeftButton, {}, at);
}

std::string SettingsTest::User(const std::string& key) const {
  return client_.config.GetString(key);
}

// A second call replaces the recorder but keeps the entries gathered so far.
void SettingsTest::RecordUserChanges() { recorder_ = std::make_unique<Recorder>(user_changes_); }

}  // namespace mainwnd_test
