#pragma once

#include "skin/ctrl_styles.h"

#include <QAbstractButton>
#include <QImage>
#include <QVariant>

#include <array>

namespace ctrls {

// The skinned check box: value 0, 1 or null (the third state), an image per visual state from
// its style (the control library's own drawn images where the skin has none), the label plain.
// UI thread.
class Option : public QAbstractButton {
 public:
  using Style = skin::OptionStyle;
  explicit Option(QWidget* parent = nullptr);

  void SetStyle(const Style* style);  // null: the stock style; not owned
  // 0, 1, or a null QVariant for the third state.
  void SetData(const QVariant& value);
  [[nodiscard]] QVariant GetData() const;
  void ThreeState(bool three_state) { three_state_ = three_state; }
  void NotNull(bool not_null) { not_null_ = not_null; }
  void SwitchLook(bool switch_look) { switch_look_ = switch_look; update(); }
  void Transparent(bool transparent) { transparent_ = transparent; update(); }

  // The image painted now, and the index of its group (0 unselected, 1 selected, 2 complex,
  // 3 switch off, 4 switch on) for the current value.
  [[nodiscard]] int ImageGroup() const;
  [[nodiscard]] int GetVisualState() const;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  [[nodiscard]] QImage ImageOf(int group, int visual_state) const;

  const Style* style_;
  bool null_ = false;  // the third state
  bool three_state_ = false;
  bool not_null_ = true;
  bool switch_look_ = false;
  bool transparent_ = true;
};

// The check-box images of the control library's own image list: group 0..4, state 0..3.
[[nodiscard]] QImage StockOptionImage(int group, int visual_state);

}  // namespace ctrls
