// The sound and key page over a real per-user store: the sound events and their files, the
// hot key of the main window and the send key.

#include "mainwnd/sound_and_hot_keys_config_panel.h"

#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "settings_test_env.h"

#include <QTest>

namespace jwtalk {
namespace {

using mainwnd_test::SettingsTest;
using Page = SoundAndHotKeysConfigPanel;

class SoundPageTest : public SettingsTest {
 protected:
  SoundPageTest() { client_.state = 1; }
  Page& Sound() { return PageOf<Page>(ConfigWindow::kSoundPage); }
  // Whether each of the five sound controls works.
  std::vector<bool> SoundControls() {
    Page& page = Sound();
    return {page.sound_types().isEnabled(), page.sound_play().isEnabled(),
            page.sound_file().isEnabled(), page.sound_browse().isEnabled(),
            page.default_sound().isEnabled()};
  }
  void SelectEvent(int index) {
    Sound().sound_types().setCurrentIndex(index);
    Q_EMIT Sound().sound_types().activated(index);
  }
};

const std::vector<bool> kAllOn(5, true);
const std::vector<bool> kAllOff(5, false);

// A fresh user: sound on, the friend-online event with its stock file, the stock hot key with
// an empty, disabled entry, and Ctrl+Enter sends.
TEST_F(SoundPageTest, AFreshUserHasTheStockSettings) {
  SignIn();
  Open(ConfigWindow::kSoundPage);
  EXPECT_TRUE(Sound().sound_enable().isChecked());
  EXPECT_TRUE(Sound().sound_enable().isEnabled());
  EXPECT_EQ(SoundControls(), kAllOn);
  EXPECT_EQ(Sound().sound_types().count(), 3);
  EXPECT_EQ(Sound().sound_types().currentIndex(), 0);
  EXPECT_EQ(Sound().sound_file().text(), "sounds\\showonline.wav");
  EXPECT_TRUE(Sound().sound_file().isReadOnly());
  EXPECT_EQ(Sound().hot_key_mode().index(), 0);
  EXPECT_EQ(Sound().hot_key().KeyCtrl::key(), 0u);
  EXPECT_FALSE(Sound().hot_key().isEnabled());
  EXPECT_EQ(Sound().send_key().index(), 0);
}

// Ctrl+Alt+W is the stock hot key however it was chosen; any other stored key is a customised
// one in the entry. Choosing the stock case stores Ctrl+Alt+W again.
TEST_F(SoundPageTest, TheStoredHotKeyChoosesItsCase) {
  SignIn();
  struct Case {
    int stored;
    int mode;
    uint32_t entry;
  };
  const Case cases[] = {{720983, 0, 0}, {0x20000 | 0x40000 | 0x10000 | 'K', 1, 0x7004B}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    client_.config.SetUserValue("main.hot-key", c.stored);
    Open(ConfigWindow::kSoundPage);
    EXPECT_EQ(Sound().hot_key_mode().index(), c.mode);
    EXPECT_EQ(Sound().hot_key().KeyCtrl::key(), c.entry);
    EXPECT_EQ(Sound().hot_key().isEnabled(), c.mode == 1);
  }
  Choose(Sound().hot_key_mode(), 0);
  EXPECT_FALSE(Sound().hot_key().isEnabled());
  Click(window_->apply());
  EXPECT_EQ(User("main.hot-key"), "720983");

  // "Customize hotkey" with the entry cleared stores no key.
  Choose(Sound().hot_key_mode(), 1);
  EXPECT_TRUE(Sound().hot_key().isEnabled());
  Click(window_->ok());
  EXPECT_EQ(User("main.hot-key"), "0");
}

// Quiet mode takes the sound option and its controls away; unticking the option takes the
// controls away and is a change that Apply stores.
TEST_F(SoundPageTest, QuietModeAndTheSoundOptionSwitchTheControlsOff) {
  SignIn();
  client_.config.SetUserValue("quiet.enable", true);
  Open(ConfigWindow::kSoundPage);
  EXPECT_FALSE(Sound().sound_enable().isEnabled());
  EXPECT_TRUE(Sound().sound_enable().isChecked()) << "the stored mark, shown disabled";
  EXPECT_EQ(SoundControls(), kAllOff);

  client_.config.SetUserValue("quiet.enable", false);
  ConfigWindow& window = Open(ConfigWindow::kSoundPage);
  Click(Sound().sound_enable());
  EXPECT_EQ(SoundControls(), kAllOff);
  EXPECT_TRUE(window.apply().isEnabled());
  Click(window.apply());
  EXPECT_EQ(User("sound.enable"), "0");
  EXPECT_FALSE(Sound().sound_enable().isChecked());
  Click(Sound().sound_enable());
  EXPECT_EQ(SoundControls(), kAllOn);
}

// Each event shows its own file; Browse changes only the shown event's file, "Restore the
// default" all three and not the sound option; Play plays the file shown at every press.
TEST_F(SoundPageTest, TheFilesOfTheEvents) {
  SignIn();
  for (const char* key : {"sound.online", "sound.message", "sound.feed"}) {
    client_.config.SetUserValue(key, std::string("/tmp/") + key + ".wav");
  }
  ConfigWindow& window = Open(ConfigWindow::kSoundPage);
  std::vector<std::string> played;
  Sound().SetPlayerForTesting([&played](const std::string& file) { played.push_back(file); });
  int asked = 0;
  Sound().SetFileChooserForTesting([&asked] {
    ++asked;
    return QStringLiteral("/home/ann/bell.wav");
  });
  SelectEvent(1);
  EXPECT_EQ(Sound().sound_file().text(), "/tmp/sound.message.wav");
  for (int press = 0; press < 3; ++press) {
    Click(Sound().sound_play());
  }
  EXPECT_EQ(played, std::vector<std::string>(3, "/tmp/sound.message.wav"));

  Click(Sound().sound_browse());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Sound().sound_file().text(), "/home/ann/bell.wav");
  EXPECT_TRUE(window.apply().isEnabled());
  Click(window.apply());
  EXPECT_EQ(User("sound.online"), "/tmp/sound.online.wav");
  EXPECT_EQ(User("sound.message"), "/home/ann/bell.wav");
  EXPECT_EQ(User("sound.feed"), "/tmp/sound.feed.wav");

  client_.config.SetUserValue("sound.enable", false);
  Click(window.buttons().button(ConfigWindow::kGeneralPage));
  Click(window.buttons().button(ConfigWindow::kSoundPage));
  Click(Sound().sound_enable());  // sound on again, so that the controls work
  Click(Sound().default_sound());
  EXPECT_EQ(Sound().sound_file().text(), "sounds\\showonline.wav") << "the first event shown";
  Click(Sound().sound_enable());
  Click(window.ok());
  EXPECT_EQ(User("sound.online"), "sounds\\showonline.wav");
  EXPECT_EQ(User("sound.message"), "sounds\\message.wav");
  EXPECT_EQ(User("sound.feed"), "sounds\\showonline.wav");
  EXPECT_EQ(User("sound.enable"), "0") << "the option as the user left it";
}

// The send key: Enter sends when the second case is chosen.
TEST_F(SoundPageTest, TheSendKeyIsStoredAsSimpleSend) {
  SignIn();
  ConfigWindow& window = Open(ConfigWindow::kSoundPage);
  Choose(Sound().send_key(), 1);
  EXPECT_TRUE(window.apply().isEnabled());
  Click(window.ok());
  EXPECT_EQ(User("chat.simple-send"), "1");
  Open(ConfigWindow::kSoundPage);
  EXPECT_EQ(Sound().send_key().index(), 1);
}

// Keys typed into the entry become the hot key, Backspace clears it, Enter in it acts as OK.
TEST_F(SoundPageTest, TheHotKeyEntryTakesTheCombinationPressed) {
  SignIn();
  Open(ConfigWindow::kSoundPage);
  Choose(Sound().hot_key_mode(), 1);
  QTest::keyClick(&Sound().hot_key(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Sound().hot_key().KeyCtrl::key(), 0x7004Bu);
  QTest::keyClick(&Sound().hot_key(), Qt::Key_Return);
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(User("main.hot-key"), std::to_string(0x7004B));
}

}  // namespace
}  // namespace jwtalk
