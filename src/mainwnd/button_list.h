#pragma once

#include "ctrls/pic_buttons.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace jwtalk {

// The column of page buttons of the settings window: one image button per page with its
// icon and label, the selected one in the skin's "btnlist_button_selected" look. Transparent.
// UI thread.
class ButtonList : public QWidget {
 public:
  ButtonList(int button_width, int button_height, QWidget* parent = nullptr);
  ~ButtonList() override;

  // Makes the four page buttons, top to bottom.
  void Fill();
  // Selects button n and raises WhenSelect with it; nothing when it is selected already.
  void Select(int n);

  [[nodiscard]] int selected() const { return selected_; }
  [[nodiscard]] int count() const { return static_cast<int>(buttons_.size()); }
  [[nodiscard]] ctrls::ImageButton& button(int n) { return *buttons_.at(static_cast<size_t>(n)); }

  std::function<void(int)> WhenSelect;

 private:
  int selected_ = -1;
  std::vector<std::unique_ptr<ctrls::ImageButton>> buttons_;
  int button_width_;
  int button_height_;
};

}  // namespace jwtalk
