#pragma once

#include <QComboBox>

#include <functional>

namespace jwtalk {

// A drop list whose pop-up list has a fixed width: `popup_width` pixels, or the control's own
// width with 0. UI thread.
class MyDropList final : public QComboBox {
 public:
  explicit MyDropList(int popup_width, QWidget* parent = nullptr);

  // The pop-up's width for the control's current width.
  [[nodiscard]] int PopupWidth() const { return popup_width_ > 0 ? popup_width_ : width(); }

  void showPopup() override;

  // Runs before the list drops, so that the owner can refill it.
  std::function<void()> WhenDrop;

 private:
  int popup_width_;
};

}  // namespace jwtalk
