/*
 * Copies a piece of the screen into an image and swaps one colour of an image for another, both
 * giving premultiplied ARGB results.
 */
#include "chat/chat_images.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace jwtalk {

QImage CaptureScreenRect(int x, int y, int w, int h) {
  // Negative sizes become 0, which makes a null image and so an empty result.
  QImage out(std::max(0, w), std::max(0, h), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) {
    return {};
  }
  out.fill(Qt::white);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return out;
  }
  const QPixmap grabbed = screen->grabWindow(0, x, y, w, h);
  QPainter painter(&out);
  // The target rectangle scales the grab to w by h, since a high-density screen can deliver more
  // pixels than asked for.
  painter.drawPixmap(QRect(0, 0, w, h), grabbed);
  return out;
}

QImage RecolorImage(const QImage& image, const QColor& from, const QColor& to) {
  if (image.isNull()) {
    return {};
  }
  // Colours are compared unpremultiplied: in premultiplied form, red 255 at alpha 128 would be
  // stored as 128 and miss `from`.
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb target = to.rgb();
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb pixel = row[x];
      const int alpha = qAlpha(pixel);
      const bool match = from.isValid()
                             ? alpha != 0 && qRed(pixel) == from.red() &&
                                   qGreen(pixel) == from.green() && qBlue(pixel) == from.blue()
                             : alpha == 255;
      if (match) {
        row[x] = qRgba(qRed(target), qGreen(target), qBlue(target), alpha);
      }
    }
  }
  return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace jwtalk
