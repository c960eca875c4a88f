/*
 * Two passive widgets that repaint from a stored look or image when a setter or Qt asks for it.
 */
#include "ctrls/static_rect.h"

#include "ctrls/look_painter.h"

#include <QPainter>

namespace ctrls {

StaticRect::StaticRect(QWidget* parent) : QWidget(parent) {}

void StaticRect::SetBackground(const ui::Look& look) {
  if (look == background_) return;
  background_ = look;
  update();
}

void StaticRect::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintLook(painter, rect(), background_);
}

ImageCtrl::ImageCtrl(QWidget* parent) : QWidget(parent) {}

void ImageCtrl::SetImage(const QImage& image) {
  image_ = image;
  update();
}

void ImageCtrl::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  // Half the difference goes on each side: width 100 with a picture of 40 starts it at 30. A
  // larger picture gets a negative start and is cropped evenly.
  painter.drawImage((width() - image_.width()) / 2, (height() - image_.height()) / 2, image_);
}

}  // namespace ctrls
