#include "mainwnd/label_image.h"

#include "appdata/image_lists.h"
#include "ctrls/colorize.h"

#include <QPainter>

namespace jwtalk {

LabelImage::LabelImage(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  SetImage(appdata::ConfigRes().Get("label_image"));
}

void LabelImage::SetImage(const QImage& image) {
  source_ = image;
  shown_ = image.isNull() ? image : ctrls::ColorizeImage(image);
  update();
}

void LabelImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The skin's colours may have changed since the picture was last coloured: each layout
  // colours the stock picture again.
  if (!source_.isNull()) {
    shown_ = ctrls::ColorizeImage(source_);
    update();
  }
}

void LabelImage::paintEvent(QPaintEvent* /*event*/) {
  if (shown_.isNull()) {
    return;
  }
  QPainter painter(this);
  painter.drawImage(QRect(0, (height() - shown_.height()) / 2, width(), shown_.height()), shown_);
}

}  // namespace jwtalk
