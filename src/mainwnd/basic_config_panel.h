#pragma once

#include "ctrls/config_ctrls.h"
#include "mainwnd/label_image.h"

#include <QComboBox>
#include <QLabel>

namespace jwtalk {

class UserConfigManager;

// The general page of the settings window: the main window's "Always on top" and "Auto Hide"
// (per user), the start with the desktop session (the autostart entry "Zarn"), no task-bar
// entry for the main window (at the next start) and the language (after a restart). Before
// log-in the per-user options are bound to no user, and nothing they write reaches a user's
// file. UI thread.
class BasicConfigPanel : public ctrls::ConfigContainer {
 public:
  explicit BasicConfigPanel(UserConfigManager& user_config);

  // The options as the container stores them, then the language.
  void Store() override;

  [[nodiscard]] ctrls::ConfigOption& top_most() { return option2_; }
  [[nodiscard]] ctrls::ConfigOption& auto_hide() { return option3_; }
  [[nodiscard]] ctrls::AutoRunConfigOption& auto_run() { return option4_; }
  [[nodiscard]] ctrls::ConfigOption& no_task_bar() { return option9_; }
  [[nodiscard]] QComboBox& language() { return language_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  UserConfigManager& user_config_;
  // In the order of loading and storing.
  QLabel l1_text_{this};
  LabelImage l1_img_{this};
  ctrls::ConfigOption option2_{this};
  ctrls::ConfigOption option3_{this};
  ctrls::AutoRunConfigOption option4_{this};
  ctrls::ConfigOption option9_{this};
  QLabel l2_text_{this};
  LabelImage l2_img_{this};
  QComboBox language_{this};
  QLabel l3_text_{this};
};

}  // namespace jwtalk
