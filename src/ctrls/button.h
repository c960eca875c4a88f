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

  // What the button is for: an OK, cancel or exit button without an image of its own shows
  // its style's picture of that kind.
  enum class Kind { kNormal, kOk, kCancel, kExit };

  explicit Button(QWidget* parent = nullptr);

  // Null: the standard button style. The style is not owned and must outlive the button.
  void SetStyle(const Style* style);
  [[nodiscard]] const Style& button_style() const { return *style_; }
  // Drops the style: until a style is set again the button paints the desktop's own push
  // button, and takes its colours from the standard style.
  void AutoStyle();
  [[nodiscard]] bool auto_style() const { return auto_style_; }
  // An image painted in its own colours, or one whose shape is painted in the style's mono
  // colour of the state.
  void SetImage(const QImage& image);
  void SetMonoImage(const QImage& image);
  [[nodiscard]] const QImage& image() const { return image_; }
  [[nodiscard]] bool mono_image() const { return mono_; }
  void Ok() { SetKind(Kind::kOk); }
  void Cancel() { SetKind(Kind::kCancel); }
  void Exit() { SetKind(Kind::kExit); }
  void Normal() { SetKind(Kind::kNormal); }
  [[nodiscard]] Kind kind() const { return kind_; }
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
  // The picture the label shows in a state: the image (a mono one in the state's colour), or
  // the style's picture of the button's kind.
  [[nodiscard]] QImage LabelImage(int visual_state) const;

 private:
  void SetKind(Kind kind);

  const Style* style_;
  bool auto_style_ = false;
  QImage image_;
  bool mono_ = false;
  Kind kind_ = Kind::kNormal;
};

}  // namespace ctrls
