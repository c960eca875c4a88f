#pragma once

#include "ctrls/config_ctrls.h"
#include "ctrls/edit_field.h"
#include "ctrls/pic_buttons.h"
#include "ctrls/switch_ctrl.h"
#include "mainwnd/label_image.h"

#include <QComboBox>
#include <QLabel>

#include <functional>
#include <string>
#include <vector>

namespace jwtalk {

class UserConfigManager;

// The sound and key page of the settings window: whether sounds play and the wave file of
// each sound event, the global hot key that shows the main window, and whether Enter or
// Ctrl+Enter sends a chat message. All per user; every store writes every key. In quiet mode
// the sound controls are off. UI thread.
class SoundAndHotKeysConfigPanel : public ctrls::ConfigContainer {
 public:
  // The hot key of "Default hotkey": Ctrl+Alt+W in the framework's key code.
  static constexpr int kDefaultHotKey = 720983;

  explicit SoundAndHotKeysConfigPanel(UserConfigManager& user_config);

  void Load() override;
  void Store() override;

  void OnSoundEnableChanged();
  void UpdateSoundControls();
  void ShowSelectedFile();
  void RestoreDefaultSounds();
  void PlaySelectedFile();
  void BrowseSoundFile();
  void OnHotKeyModeChanged();

  // What plays a sound file (by its settings name); the system's player unless set.
  void SetPlayerForTesting(std::function<void(const std::string&)> play);
  // What asks for a wave file: the chosen path, or empty when cancelled.
  void SetFileChooserForTesting(std::function<QString()> choose);

  [[nodiscard]] ctrls::ConfigOption& sound_enable() { return soundenable_; }
  [[nodiscard]] ctrls::AnimatePicButton& default_sound() { return default_sound_; }
  [[nodiscard]] QComboBox& sound_types() { return soundtypes_; }
  [[nodiscard]] ctrls::AnimatePicButton& sound_play() { return soundplay_; }
  [[nodiscard]] ctrls::EditField& sound_file() { return soundfile_; }
  [[nodiscard]] ctrls::AnimatePicButton& sound_browse() { return soundbrowse_; }
  [[nodiscard]] ctrls::Switch& hot_key_mode() { return getmsg_; }
  [[nodiscard]] ctrls::KeyConfigCtrl& hot_key() { return getmsgkey_; }
  [[nodiscard]] ctrls::Switch& send_key() { return sendmsg_; }
  [[nodiscard]] const std::vector<std::string>& sound_files() const { return sound_files_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The event whose display name the drop list shows; -1 for none.
  [[nodiscard]] int SelectedEvent() const;

  UserConfigManager& user_config_;
  std::vector<QString> sound_names_;
  std::vector<std::string> sound_keys_;
  std::vector<std::string> sound_files_;  // as edited, until the next store or load
  std::function<void(const std::string&)> play_;
  std::function<QString()> choose_file_;

  QLabel l6_text_{this};
  LabelImage l6_img_{this};
  ctrls::ConfigOption soundenable_{this};
  ctrls::AnimatePicButton default_sound_{this};
  QLabel type_label_{this};
  QComboBox soundtypes_{this};
  ctrls::AnimatePicButton soundplay_{this};
  QLabel file_label_{this};
  ctrls::EditField soundfile_{this};
  ctrls::AnimatePicButton soundbrowse_{this};
  QLabel l7_text_{this};
  LabelImage l7_img_{this};
  ctrls::Switch getmsg_{this};
  QLabel default_key_label_{this};
  ctrls::KeyConfigCtrl getmsgkey_{this};
  QLabel l8_text_{this};
  LabelImage l8_img_{this};
  ctrls::Switch sendmsg_{this};
};

}  // namespace jwtalk
