/*
 * Computes the frames of a skin change, pixel by pixel, from two pictures or their plain colours.
 * MixSkinPictures and MixColor share the same channel arithmetic, so picture and colour move in
 * step.
 */
#include "skin/palette/skin_transition.h"

#include <algorithm>

namespace skin {
namespace {

// Whole-number mix, rounded down: 8 to 230 at 20 percent is (640 + 4600) / 100 = 52.
int Mix(int from, int to, int percent) { return (from * (100 - percent) + to * percent) / 100; }

QRgb MixRgb(QRgb from, QRgb to, int percent) {
  return qRgb(Mix(qRed(from), qRed(to), percent), Mix(qGreen(from), qGreen(to), percent),
              Mix(qBlue(from), qBlue(to), percent));
}

QRgb PixelOr(const QImage& image, int x, int y, QRgb outside) {
  // Only the upper bounds are tested, as the caller counts from 0. A null image has size 0, so
  // each of its pixels takes the `outside` colour.
  return x < image.width() && y < image.height() ? image.pixel(x, y) : outside;
}

}  // namespace

QColor MixColor(const QColor& from, const QColor& to, int percent) {
  return QColor(MixRgb(from.rgb(), to.rgb(), percent));
}

QImage MixSkinPictures(const QImage& from, const QColor& from_color, const QImage& to,
                       const QColor& to_color, int percent) {
  if (from.isNull() && to.isNull()) {
    return QImage();
  }
  const int width = std::max(from.width(), to.width());
  const int height = std::max(from.height(), to.height());
  const QImage old_picture = from.convertToFormat(QImage::Format_ARGB32);
  const QImage new_picture = to.convertToFormat(QImage::Format_ARGB32);
  QImage frame(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
    for (int x = 0; x < width; ++x) {
      line[x] = MixRgb(PixelOr(old_picture, x, y, from_color.rgb()),
                       PixelOr(new_picture, x, y, to_color.rgb()), percent);
    }
  }
  return frame;
}

}  // namespace skin
