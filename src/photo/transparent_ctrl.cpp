/*
 * Paints one colour over the whole widget and a picture, if set, centred on top; both setters only
 * store their value and ask for a repaint.
 */
#include "photo/transparent_ctrl.h"

#include <QPainter>

#include <algorithm>

namespace jwtalk {

TransparentCtrl::TransparentCtrl(QWidget* parent) : QWidget(parent) {}

TransparentCtrl::~TransparentCtrl() = default;

void TransparentCtrl::SetBackground(const QColor& colour) {
  background_ = colour;
  update();
}

void TransparentCtrl::SetImage(const QImage& picture) {
  picture_ = picture;
  update();
}

void TransparentCtrl::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  if (!picture_.isNull()) {
    // A picture larger than the widget starts at 0, so its top left part shows.
    const int left = std::max(0, (width() - picture_.width()) / 2);
    const int top = std::max(0, (height() - picture_.height()) / 2);
    painter.drawImage(left, top, picture_);
  }
}

}  // namespace jwtalk
