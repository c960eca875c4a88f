#include "photo/photo_ctrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

namespace jwtalk {
namespace {

// Moves `c` the fraction num / den toward `b`, truncating toward zero as the integer division
// does.
int Toward(int c, int b, int num, int den) { return c + (num * (b - c)) / den; }

QRgb Blend(QRgb pixel, int num, int den) {
  return qRgb(Toward(qRed(pixel), kPhotoBackground.red(), num, den),
              Toward(qGreen(pixel), kPhotoBackground.green(), num, den),
              Toward(qBlue(pixel), kPhotoBackground.blue(), num, den));
}

}  // namespace

PhotoCtrl::PhotoCtrl(CachedPhoto photo, QWidget* parent)
    : QWidget(parent), photo_(std::move(photo)) {
  photo_->SignalChanged.connect(this, &PhotoCtrl::OnPhotoChanged);
}

void PhotoCtrl::PrepareImages(bool force) {
  if (source_.isNull() || (!reflection_.isNull() && !force)) {
    return;
  }
  rotated_ =
      source_.transformed(QTransform().rotate(photo_->angle() / 10.0), Qt::SmoothTransformation)
          .convertToFormat(QImage::Format_RGB32);
  const int w = rotated_.width();
  const int h = rotated_.height();
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(rotated_.scanLine(y));
    for (int x = 0; x < w; ++x) {
      if (y == 0 || y == h - 1 || x == 0 || x == w - 1) {
        line[x] = Blend(line[x], 2, 5);
      }
    }
  }
  reflection_ = rotated_.mirrored(false, true);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(reflection_.scanLine(y));
    for (int x = 0; x < w; ++x) {
      line[x] = Blend(Blend(line[x], 9, 10), y, h);
    }
  }
}

void PhotoCtrl::paintEvent(QPaintEvent* /*event*/) {
  if (source_.isNull()) {
    source_ = photo_->GetThumbnail();
    if (source_.isNull()) {
      return;
    }
  }
  PrepareImages(false);
  const int w = width();
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(0, 0, w, w), rotated_);
  painter.drawImage(QRect(0, w + 1, w, w), reflection_);
}

void PhotoCtrl::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() != Qt::LeftButton || p.x() < 0 || p.x() >= width() || p.y() < 0 ||
      p.y() >= width()) {
    return;  // the reflection is no button
  }
  if (WhenClick) {
    WhenClick(photo_->GetPid());
  }
}

void PhotoCtrl::OnPhotoChanged() {
  PrepareImages(true);
  update();
}

}  // namespace jwtalk
