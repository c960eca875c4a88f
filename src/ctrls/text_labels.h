#pragma once

#include "base/image_routines.h"
#include "ctrls/mixins.h"
#include "ctrls/static_text.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace ctrls {

// A label T with a soft glow of `glow_color` behind its text.
template <class T>
class ShadowBaseCtrl : public T {
 public:
  using T::T;
  QColor glow_color = Qt::white;
  int glow_radius = 2;

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (glow_radius > 0 && glow_color.isValid()) {
      const QImage halo = jwbase::MakeGlowImage(
          [this](QPainter& p) {
            p.setFont(this->font());
            p.drawText(this->contentsRect(), static_cast<int>(this->alignment()), this->text());
          },
          this->width(), this->height(), glow_color, glow_radius);
      QPainter painter(this);
      painter.drawImage(0, 0, halo);
    }
    T::paintEvent(event);
  }
};

using ShadowText = ShadowBaseCtrl<QLabel>;
using ShadowStaticText = ShadowBaseCtrl<StaticText>;

// A clickable text: underlined under the mouse, Enter and Space click it, a focus rectangle
// while it has the focus. An optional image stands before the text.
template <class T>
class LinkCtrl : public ClickTrackingCtrl<T> {
 public:
  template <class... Args>
  explicit LinkCtrl(Args&&... args) : ClickTrackingCtrl<T>(std::forward<Args>(args)...) {
    this->setCursor(Qt::PointingHandCursor);
  }
  bool no_hover_underline = false;
  bool focus_rect = true;
  QColor focus_color;

  void SetImage(const QImage& image, int spacing) {
    image_ = image;
    spacing_ = spacing;
    this->setIndent(image.isNull() ? -1 : image.width() + spacing);
    this->update();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
      if (this->WhenClick) this->WhenClick();
      event->accept();
      return;
    }
    ClickTrackingCtrl<T>::keyPressEvent(event);
  }
  void enterEvent(QEnterEvent* event) override {
    ClickTrackingCtrl<T>::enterEvent(event);
    Underline(!no_hover_underline);
  }
  void leaveEvent(QEvent* event) override {
    ClickTrackingCtrl<T>::leaveEvent(event);
    Underline(false);
  }
  void paintEvent(QPaintEvent* event) override {
    if (!image_.isNull()) {
      QPainter painter(this);
      painter.drawImage(0, (this->height() - image_.height()) / 2, image_);
    }
    ClickTrackingCtrl<T>::paintEvent(event);
    if (focus_rect && this->hasFocus()) {
      QPainter painter(this);
      QStyleOptionFocusRect option;
      option.initFrom(this);
      if (focus_color.isValid()) option.backgroundColor = focus_color;
      this->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
  }

 private:
  void Underline(bool on) {
    QFont f = this->font();
    if (f.underline() != on) {
      f.setUnderline(on);
      this->setFont(f);
    }
  }
  QImage image_;
  int spacing_ = 0;
};

using LinkText = LinkCtrl<StaticText>;
using LinkCtrlExt = LinkCtrl<QLabel>;

// A link with a white glow of radius 2 that takes the keyboard focus.
class ShadowLinkText : public LinkCtrl<ShadowStaticText> {
 public:
  explicit ShadowLinkText(QWidget* parent = nullptr) : LinkCtrl<ShadowStaticText>(parent) {
    glow_color = Qt::white;
    glow_radius = 2;
    setFocusPolicy(Qt::StrongFocus);
  }
};

// A control T that can fit its width to its text: min(max(text width, 20), max_width); a
// max_width of 0 keeps the width.
template <class T>
class AutoWidthCtrl : public T {
 public:
  using T::T;
  int max_width = 0;

  [[nodiscard]] virtual int GetTextWidth() const {
    const QMargins m = this->contentsMargins();
    const int indent = this->indent() > 0 ? this->indent() : 0;
    return this->fontMetrics().horizontalAdvance(this->text()) + m.left() + m.right() + indent +
           4;
  }
  int FitWidth() {
    if (max_width == 0) return this->width();
    const int w = std::min(std::max(GetTextWidth(), 20), max_width);
    if (w != this->width()) this->setGeometry(this->x(), this->y(), w, this->height());
    return w;
  }
};

}  // namespace ctrls
