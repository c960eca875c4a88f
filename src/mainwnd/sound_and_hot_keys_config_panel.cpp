/*
 * Edits the sound and key settings on screen and moves them from and to the user configuration in
 * Load and Store. The wave files being edited live in sound_files_, which shares its index with
 * sound_keys_ and sound_names_; the event chosen in the drop list decides which entry is shown,
 * played or replaced. Handlers that alter a setting call Changed and leave the writing to Store.
 */
#include "mainwnd/sound_and_hot_keys_config_panel.h"

#include "base/system_routines.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "mainwnd/settings_layout.h"
#include "skin/bind/skin_items.h"

#include <QApplication>
#include <QFileDialog>

#include <array>

namespace jwtalk {
namespace {

// One row of the table behind the page. The constructor takes names and keys from it and
// RestoreDefaultSounds the files, both in table order, which keeps the parallel vectors aligned.
struct SoundEvent {
  const char* name;  // catalogue key of the display name
  const char* key;
  const char* default_file;
};
// The order here is the order of the drop list and of the vectors' indexes. Another event means
// another row and a larger array size.
constexpr std::array<SoundEvent, 3> kSoundEvents{{
    {"New online", "sound.online", "sounds\\showonline.wav"},
    {"User message", "sound.message", "sounds\\message.wav"},
    {"News feed notification", "sound.feed", "sounds\\showonline.wav"},
}};

// Qt returns a null string when the dialog is cancelled, which BrowseSoundFile takes as no choice.
QString AskForWaveFile() {
  return QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(),
                                      QStringLiteral("wave file(*.wav)"), nullptr,
                                      QFileDialog::DontUseNativeDialog);
}

}  // namespace

SoundAndHotKeysConfigPanel::SoundAndHotKeysConfigPanel(UserConfigManager& user_config)
    : user_config_(user_config),
      play_([](const std::string& file) { jwbase::PlaySoundNow(file); }),
      choose_file_(AskForWaveFile) {
  l6_text_.setText(SettingsText("Sound Settings"));
  soundenable_.setText(SettingsText("Enable sound(&E)"));
  default_sound_.setText(SettingsText("Restore the default(&D)"));
  type_label_.setText(SettingsText("Sound Type:"));
  soundplay_.setText(SettingsText("Play(&P)"));
  file_label_.setText(SettingsText("Sound File:"));
  soundbrowse_.setText(SettingsText("Browse(&B)"));
  l7_text_.setText(SettingsText("Display the main window hotkey"));
  getmsg_.SetLabel(SettingsText("Default hotkey\nCustomize hotkey"));
  default_key_label_.setText(SettingsText("Ctrl+Alt+W"));
  l8_text_.setText(SettingsText("Send Message"));
  sendmsg_.SetLabel(SettingsText("Press Ctrl+Enter to send message\nPress Enter to send message"));
  soundfile_.setReadOnly(true);

  // activated comes from the user's choice and not from setCurrentIndex, so Load has to fill the
  // file field itself.
  connect(&soundtypes_, &QComboBox::activated, this, [this] { ShowSelectedFile(); });
  // clicked is not emitted when code sets the mark, so loading the page does not count as a change
  // by this path.
  connect(&soundenable_, &QAbstractButton::clicked, this, [this] { OnSoundEnableChanged(); });
  soundbrowse_.WhenAction = [this] { BrowseSoundFile(); };
  soundplay_.WhenAction = [this] { PlaySelectedFile(); };
  sendmsg_.WhenAction = [this](int) { Changed(); };
  getmsg_.WhenAction = [this](int) { OnHotKeyModeChanged(); };
  default_sound_.WhenAction = [this] { RestoreDefaultSounds(); };

  for (const SoundEvent& event : kSoundEvents) {
    sound_keys_.emplace_back(event.key);
    sound_names_.push_back(SettingsText(event.name));
  }
  setAttribute(Qt::WA_TranslucentBackground);

  skin::ApplySkin<ctrls::Option>(&soundenable_, "Option");
  for (ctrls::AnimatePicButton* button : {&default_sound_, &soundplay_, &soundbrowse_}) {
    skin::ApplySkin<ctrls::AnimatePicButton>(button, "Button");
  }
  skin::ApplySkin<QWidget>(&soundtypes_, "cfgwnd_sound_list");
  skin::ApplySkin<ctrls::EditField>(&soundfile_, "edit_field_cfg");
  skin::ApplySkin<ctrls::Switch>(&getmsg_, "Switch");
  skin::ApplySkin<ctrls::Switch>(&sendmsg_, "Switch");
  // With a key and a store of its own the option can load its mark itself, here and again at the
  // end of the page's Load.
  soundenable_.key = user_config_.MakeKey("sound.enable");
  soundenable_.store = &jwbase::UserConfig();
  soundenable_.Load();
}

void SoundAndHotKeysConfigPanel::resizeEvent(QResizeEvent* event) {
  ctrls::ConfigContainer::resizeEvent(event);
  // The right-hand buttons share one edge: default_sound_ ends at 130 + 188 = 318, soundplay_ and
  // soundbrowse_ at 254 + 64 = 318.
  PlaceSettingsCtrls({{&l6_text_, LeftWidth(8, 100), TopHeight(10, 19)},
                      {&l6_img_, LeftRight(100, 5), TopHeight(6, 19)},
                      {&soundenable_, LeftWidth(9, 120), TopHeight(32, 16)},
                      {&default_sound_, LeftWidth(130, 188), TopHeight(30, 20)},
                      {&type_label_, LeftWidth(24, 64), TopHeight(56, 19)},
                      {&soundtypes_, LeftWidth(100, 148), TopHeight(56, 19)},
                      {&soundplay_, LeftWidth(254, 64), TopHeight(56, 19)},
                      {&file_label_, LeftWidth(24, 64), TopHeight(84, 19)},
                      {&soundfile_, LeftWidth(100, 148), TopHeight(84, 19)},
                      {&soundbrowse_, LeftWidth(254, 64), TopHeight(84, 19)},
                      {&l7_text_, LeftWidth(8, 260), TopHeight(125, 19)},
                      {&l7_img_, LeftRight(270, 5), TopHeight(125, 19)},
                      {&getmsg_, LeftWidth(9, 150), TopHeight(147, 40)},
                      {&default_key_label_, LeftWidth(160, 92), TopHeight(143, 19)},
                      {&getmsgkey_, LeftWidth(160, 92), TopHeight(163, 19)},
                      {&l8_text_, LeftWidth(8, 85), TopHeight(202, 19)},
                      {&l8_img_, LeftWidth(90, 300), TopHeight(202, 19)},
                      {&sendmsg_, LeftRight(9, 9), TopHeight(226, 36)}},
                     size());
}

void SoundAndHotKeysConfigPanel::SetPlayerForTesting(std::function<void(const std::string&)> play) {
  play_ = std::move(play);
}

void SoundAndHotKeysConfigPanel::SetFileChooserForTesting(std::function<QString()> choose) {
  choose_file_ = std::move(choose);
}

void SoundAndHotKeysConfigPanel::Load() {
  soundenable_.SetData(user_config_.GetBool("sound.enable") ? 1 : 0);
  sound_files_.clear();
  soundtypes_.clear();
  // One file is added for each key even when the read fails, so that index i means the same event
  // in all three vectors.
  for (size_t i = 0; i < sound_keys_.size(); ++i) {
    std::string file;
    (void)user_config_.GetUserValue(sound_keys_[i], file);
    sound_files_.push_back(file);
    soundtypes_.addItem(sound_names_[i]);
  }
  if (!sound_files_.empty()) {
    soundtypes_.setCurrentIndex(0);
    soundfile_.setText(QString::fromStdString(sound_files_[0]));
  }
  int simple_send = 0;
  (void)user_config_.GetUserValue("chat.simple-send", simple_send);
  // The lowest bit alone decides, which keeps the index at 0 or 1 whatever number is stored: 2
  // gives 0 and 3 gives 1.
  sendmsg_.SetIndex(simple_send & 1);
  int hot_key = 0;
  // There is no separate setting for the mode. A missing value or the default key means default
  // mode, so a custom key equal to the default comes back as default mode too.
  if (user_config_.GetUserValue("main.hot-key", hot_key) && hot_key != kDefaultHotKey) {
    getmsg_.SetIndex(1);
    getmsgkey_.SetKey(static_cast<uint32_t>(hot_key));
    getmsgkey_.setEnabled(true);
  } else {
    getmsg_.SetIndex(0);
    getmsgkey_.SetKey(0);
    getmsgkey_.setEnabled(false);
  }
  // This has to precede UpdateSoundControls, which reads the mark: cleared here, it switches the
  // file controls off even when the stored setting enables sounds.
  if (user_config_.GetBool("quiet.enable")) {
    soundenable_.SetData(0);
    soundenable_.setEnabled(false);
  } else {
    soundenable_.setEnabled(true);
  }
  UpdateSoundControls();
  // The option shows its stored mark again (disabled in quiet mode); the hot-key entry has no
  // key of its own and keeps the value set above.
  ctrls::ConfigContainer::Load();
}

// Follows the mark as it stands at the call, so it must be called again after the mark changes.
void SoundAndHotKeysConfigPanel::UpdateSoundControls() {
  const bool on = soundenable_.isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{&soundtypes_, &soundplay_, &soundfile_,
                                                          &soundbrowse_, &default_sound_}) {
    control->setEnabled(on);
  }
}

void SoundAndHotKeysConfigPanel::OnSoundEnableChanged() {
  Changed();
  UpdateSoundControls();
}

// Looks the event up by its shown text, not by the list's index, so the translated names must
// differ: of two equal names the first would be found for both.
int SoundAndHotKeysConfigPanel::SelectedEvent() const {
  const QString shown = soundtypes_.currentText();
  for (size_t i = 0; i < sound_names_.size(); ++i) {
    if (sound_names_[i] == shown) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void SoundAndHotKeysConfigPanel::ShowSelectedFile() {
  const int event = SelectedEvent();
  // The names exist from construction on, the files only after Load or RestoreDefaultSounds, so
  // the index is checked against the files' own count.
  if (event >= 0 && event < static_cast<int>(sound_files_.size())) {
    soundfile_.setText(QString::fromStdString(sound_files_[static_cast<size_t>(event)]));
  }
}

// Resets the files of every event, not just the selected one, though the field shows only the
// selected event's file. The configuration keeps the old files until Store.
void SoundAndHotKeysConfigPanel::RestoreDefaultSounds() {
  sound_files_.clear();
  for (const SoundEvent& event : kSoundEvents) {
    sound_files_.emplace_back(event.default_file);
  }
  ShowSelectedFile();
  Changed();
}

// Plays the file the field shows, so a newly chosen one can be heard before it is stored.
void SoundAndHotKeysConfigPanel::PlaySelectedFile() {
  const std::string file = soundfile_.text().toStdString();
  if (!file.empty() && play_) {
    play_(file);
  }
}

void SoundAndHotKeysConfigPanel::BrowseSoundFile() {
  const QString chosen = choose_file_ ? choose_file_() : QString();
  if (chosen.isEmpty()) {
    return;
  }
  // Read after the dialog has closed, so the path goes to the event selected at that moment.
  const int event = SelectedEvent();
  if (event < 0 || event >= static_cast<int>(sound_files_.size())) {
    return;
  }
  sound_files_[static_cast<size_t>(event)] = chosen.toStdString();
  soundfile_.setText(chosen);
  Changed();
}

void SoundAndHotKeysConfigPanel::OnHotKeyModeChanged() {
  Changed();
  // The key field is only disabled in default mode and keeps its key, which is there again when
  // the user switches back.
  getmsgkey_.setEnabled(getmsg_.index() != 0);
}

void SoundAndHotKeysConfigPanel::Store() {
  user_config_.SetUserValue("sound.enable", soundenable_.isChecked() ? 1 : 0);
  // Bounded by both vectors: before the first Load sound_files_ is empty, and no stored file is
  // overwritten.
  for (size_t i = 0; i < sound_keys_.size() && i < sound_files_.size(); ++i) {
    user_config_.SetUserValue(sound_keys_[i], sound_files_[i]);
  }
  user_config_.SetUserValue("chat.simple-send", sendmsg_.index() == 1);
  // Default mode is saved as the default key's own code, the value by which Load recognises the
  // mode.
  user_config_.SetUserValue("main.hot-key", getmsg_.index() != 0
                                                ? static_cast<int>(getmsgkey_.KeyCtrl::key())
                                                : kDefaultHotKey);
  ctrls::ConfigContainer::Store();
}

}  // namespace jwtalk
