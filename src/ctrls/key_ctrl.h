#pragma once

#include "skin/framework_styles.h"

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <functional>

class QPainter;

namespace ctrls {

// Paints a key code as its text ("Ctrl+Alt+A"), 2 pixels from the left, vertically centred.
void PaintKeyText(QPainter& painter, const QRect& r, uint32_t key, const QColor& ink);

// The field in which the user presses the combination of a global hot key. Its value is the
// key in the framework's encoding (0: none). Enter and Escape go on to the dialog; Delete and
// Backspace clear it; a lone modifier waits for the main key. UI thread.
class KeyCtrl : public QWidget {
 public:
  struct Style {
    QFont font;
    QColor ink, ink_focus, ink_disabled;
    ui::Look look, look_focus, look_disabled;
    [[nodiscard]] static const Style& StyleDefault();
  };

  explicit KeyCtrl(QWidget* parent = nullptr);
  void SetStyle(const Style* style);
  void SetKey(uint32_t key);
  [[nodiscard]] uint32_t key() const { return key_; }
  // Handles one key as the framework delivers it; false for the keys it passes on.
  bool Key(uint32_t key);

  std::function<void()> WhenAction;  // the key changed by the user
  std::function<void()> WhenGotFocus, WhenLostFocus;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  const Style* style_;
  uint32_t key_ = 0;
};

// An image that acts as a link: the hand cursor, WhenClick on a left release.
class LinkImageCtrl : public QLabel {
 public:
  explicit LinkImageCtrl(QWidget* parent = nullptr);
  std::function<void()> WhenClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// An image stretched over the whole control.
class ZoomImageCtrl : public QWidget {
 public:
  using QWidget::QWidget;
  void SetImage(const QImage& image) { image_ = image; update(); }
  [[nodiscard]] const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

}  // namespace ctrls
