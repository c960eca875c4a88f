#pragma once

#include "skin/framework_styles.h"

#include <QAbstractButton>
#include <QImage>

#include <functional>

class QPainter;

namespace ctrls {

// The framework's push button: its look by visual state from a skin button style, a label of
// an image and a text (plain; "&" marks the access key), the ink of the state, the press
// offset while pushed and a focus rectangle inside the focus margin. UI thread.
class Button : public QAbstractButton {
 public:
  using Style = skin::ButtonStyle;
  enum VisualState { kNormal = 0, kHot = 1, kPressed = 2, kDisabled = 3 };

  explicit Button(QWidget* parent = nullptr);

  // Null: the standard button style. The style is not owned and must outlive the button.
  void SetStyle(const Style* style);
  [[nodiscard]] const Style& button_style() const { return *style_; }
  void SetImage(const QImage& image);
  [[nodiscard]] const QImage& image() const { return image_; }
  [[nodiscard]] int GetVisualState() const;
  [[nodiscard]] QSize sizeHint() const override;

  // Runs on every click, after the clicked signal's other receivers.
  std::function<void()> WhenAction;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

  // Parts of the painting for the buttons built on this one. A style without looks (no skin
  // yet) gets a plain panel, so that an unskinned button still looks like one.
  void PaintStateLook(QPainter& painter, const QRect& r, int visual_state) const;
  void PaintLabel(QPainter& painter, const QRect& area, int visual_state) const;
  void PaintFocus(QPainter& painter) const;
  [[nodiscard]] QColor InkOf(int visual_state) const;

 private:
  const Style* style_;
  QImage image_;
};

}  // namespace ctrls
