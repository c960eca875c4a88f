#pragma once

#include "ctrls/config_ctrls.h"
#include "ctrls/switch_ctrl.h"
#include "mainwnd/label_image.h"

#include <QLabel>
#include <QTableWidget>

#include <memory>
#include <vector>

namespace jwtalk {

class UserConfigManager;

// The notification page of the settings window: quiet mode (no notification pops up), or one
// check box per notification category the user has a block setting for, ticked while its
// notifications are shown. The rows are those of the user's settings when the page is made.
// Loading the page makes the window's Apply available. UI thread.
class NotifyConfigPanel : public ctrls::ConfigContainer {
 public:
  enum Mode { kQuietMode = 0, kCustomMode = 1 };

  explicit NotifyConfigPanel(UserConfigManager& user_config);
  ~NotifyConfigPanel() override;

  void Load() override;
  void Store() override;

  void OnModeChanged();
  void LoadMode();
  void StoreMode();

  [[nodiscard]] ctrls::Switch& mode() { return notify_set_; }
  [[nodiscard]] QTableWidget& list() { return notify_list_; }
  [[nodiscard]] int row_count() const { return static_cast<int>(rows_.size()); }
  // The display name and the check box of a row.
  [[nodiscard]] QString RowName(int row) const;
  [[nodiscard]] ctrls::ConfigOptionN& row_option(int row) {
    return *rows_.at(static_cast<size_t>(row));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void AddRows();
  void EnableList();

  UserConfigManager& user_config_;
  QLabel text_l4_{this};
  LabelImage img_14_{this};
  ctrls::Switch notify_set_{this};
  QTableWidget notify_list_{this};
  // Shown in the list's second column; declared after it, so that they go first.
  std::vector<std::unique_ptr<ctrls::ConfigOptionN>> rows_;
};

}  // namespace jwtalk
