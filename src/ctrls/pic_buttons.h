#pragma once

#include "ctrls/animator.h"
#include "ctrls/button.h"

#include <QColor>
#include <QImage>
#include <QPointer>

namespace ctrls {

// A skinned button that cross-fades between its looks when the mouse enters, leaves or
// releases it: three steps of 50 ms. UI thread.
class AnimatePicButton : public Button {
 public:
  // 0 normal, 1 fading normal -> hot, 2 hot -> normal, 3 pressed -> hot, 4 hot, 5 pressed.
  enum FadeState { kStill = 0, kToHot = 1, kToNormal = 2, kPressedToHot = 3, kHotStill = 4,
                   kPressedStill = 5 };

  explicit AnimatePicButton(QWidget* parent = nullptr);

  [[nodiscard]] int fade_state() const { return state_; }
  [[nodiscard]] int fade() const { return fade_; }

  bool no_focus_rect = false;
  bool glow = false;
  QColor glow_color = Qt::white;
  QPoint glow_offset{0, 0};
  QPoint label_insets{3, 3};

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // After the look: what a subclass draws over the label.
  virtual void PaintOver(QPainter&) {}

 private:
  [[nodiscard]] QImage LookImage(int visual_state) const;
  void Fade(int state);
  void OnStep(int step, int steps);
  void OnFinish();

  QPointer<Animator> animator_;  // deleted with the button
  int state_ = kStill;
  int fade_ = 0;
};

// An AnimatePicButton with an icon that blends from icon A to icon B by position / total.
class AnimateIconButton : public AnimatePicButton {
 public:
  using AnimatePicButton::AnimatePicButton;

  QImage icon_a, icon_b, icon_disabled;
  int blend_total = 0;
  int blend_position = 0;
  QPoint icon_pos{0, 0};

 protected:
  void PaintOver(QPainter& painter) override;
};

// Each channel of each pixel mixed from `from` towards `to` by num / den; both at from's size.
[[nodiscard]] QImage BlendImages(const QImage& from, const QImage& to, int num, int den);

// A static skinned button with a picture label on each side of its text.
class ImageButton : public Button {
 public:
  using Button::Button;
  QImage left_image, right_image;
  bool ink_from_style = true;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// An ImageButton that can fit its width to its label (max_width 0: keep the width).
class AutoWidthImageButton : public ImageButton {
 public:
  using ImageButton::ImageButton;
  [[nodiscard]] virtual int GetAutoWidth() const;
  int FitWidth();
  int max_width = 0;
};

}  // namespace ctrls
