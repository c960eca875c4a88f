/*
 * Draws a photo's thumbnail with its fading reflection and reports clicks on it. The first paint
 * that finds a thumbnail keeps it as the source; PrepareImages then builds both pictures, which
 * later paints reuse. A change of the photo rebuilds them from the same source and asks for a
 * repaint.
 */
#include "photo/photo_ctrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

namespace jwtalk {
namespace {

// Moves `c` the fraction num / den toward `b`, truncating toward zero as the integer division
// does.
constexpr int Toward(int c, int b, int num, int den) { return c + (num * (b - c)) / den; }

// The background's channels, read once: the loops below run for every pixel of every
// thumbnail.
const int kBackRed = kPhotoBackground.red();
const int kBackGreen = kPhotoBackground.green();
const int kBackBlue = kPhotoBackground.blue();

// The result is opaque. With 2 / 5, a white pixel's red goes from 255 to 255 - 87 = 168.
QRgb Blend(QRgb pixel, int num, int den) {
  return qRgb(Toward(qRed(pixel), kBackRed, num, den), Toward(qGreen(pixel), kBackGreen, num, den),
              Toward(qBlue(pixel), kBackBlue, num, den));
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
    if (y == 0 || y == h - 1) {
      for (int x = 0; x < w; ++x) {
        line[x] = Blend(line[x], 2, 5);
      }
    } else if (w > 0) {
      line[0] = Blend(line[0], 2, 5);
      // In a picture one pixel wide both ends are the same pixel, which must not be blended twice.
      if (w > 1) {
        line[w - 1] = Blend(line[w - 1], 2, 5);
      }
    }
  }
  reflection_ = rotated_.mirrored(false, true);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(reflection_.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // The top row keeps a tenth of the picture's colour and the rest fades with y. For red 255
      // and h = 100, row 0 has 58 and row 50 has 47.
      line[x] = Blend(Blend(line[x], 9, 10), y, h);
    }
  }
}

void PhotoCtrl::paintEvent(QPaintEvent* /*event*/) {
  if (source_.isNull()) {
    // Until the picture arrives nothing is drawn; the photo's signal then brings another paint,
    // which tries again.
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
  // One pixel row stays free between the two, so showing both takes a height of 2 * w + 1.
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
