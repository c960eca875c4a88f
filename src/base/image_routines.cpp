/*
 * Scales, crops, masks and sharpens pictures and finds regions in them by alpha. Functions that
 * work on pixels first convert to one 32-bit premultiplied format, so that rows can be read as
 * QRgb arrays; the caller's image is not changed. The square makers share ScaleSquare, which
 * sharpens small results through SharpenImage, while MakeGlowImage calls the same function with
 * negative amounts to blur. RoundCorners takes its corner shapes from the masks that CornerMask
 * builds once.
 */
#include "base/image_routines.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace jwbase {
namespace {

constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

// Top-left corners of the two masks; the other corners are their mirror images.
constexpr std::array<uint8_t, 16> kCorner30 = {0,   27,  168, 228, 39,  237, 255, 255,
                                               171, 255, 255, 255, 240, 255, 255, 255};
constexpr std::array<uint8_t, 25> kCorner50 = {0,   0,   63,  177, 228, 0,   120, 255, 255,
                                               255, 63,  252, 255, 255, 255, 195, 255, 255,
                                               255, 255, 240, 255, 255, 255, 255};

// Fills four corners from one table read row by row; the rest stays white, which means keep. The
// size must be at least twice corner_size, or the mirrored corners overlap.
QImage BuildCornerMask(int size, const uint8_t* corner, int corner_size) {
  QImage mask(size, size, kFormat);
  mask.fill(Qt::white);
  for (int y = 0; y < corner_size; ++y) {
    for (int x = 0; x < corner_size; ++x) {
      const int v = corner[y * corner_size + x];
      const QRgb grey = qRgb(v, v, v);
      mask.setPixel(x, y, grey);
      mask.setPixel(size - 1 - x, y, grey);
      mask.setPixel(x, size - 1 - y, grey);
      mask.setPixel(size - 1 - x, size - 1 - y, grey);
    }
  }
  return mask;
}

// 255 keeps the byte and 0 clears it; 200 at v = 128 gives 25600 / 255 = 100, rounded down.
uint8_t ScaleByte(uint32_t byte, uint32_t v) { return static_cast<uint8_t>(byte * v / 255); }

// Alpha is scaled along with the colours, which keeps the pixel validly premultiplied.
QRgb ScalePixel(QRgb pixel, uint32_t v) {
  return qRgba(ScaleByte(qRed(pixel), v), ScaleByte(qGreen(pixel), v), ScaleByte(qBlue(pixel), v),
               ScaleByte(qAlpha(pixel), v));
}

// A square picture scaled to size x size; small thumbnails lose their blur to sharpening.
QImage ScaleSquare(const QImage& square, int size) {
  QImage result = square.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(kFormat);
  if (size <= 70) {
    result = SharpenImage(result, size < 26 ? 200 : 300);
  }
  return result;
}

}  // namespace

int NextSequenceNumber() {
  static int counter = 0;
  return ++counter;
}

// Shifting the bits right halves the exponent and the subtraction negates it, which gives a rough
// estimate; one Newton step refines it. For x = 4 the estimate is about 0.483 and the result
// 0.499, against the exact 0.5. x must be positive.
float InvSqrt(float x) {
  const uint32_t i = 0x5F375A86u - (std::bit_cast<uint32_t>(x) >> 1);
  const float y = std::bit_cast<float>(i);
  return y * (1.5f - 0.5f * x * y * y);
}

// The shape and target size decide between cropping and padding. 100x60 to size 40 uses a 60x60
// square with the picture at x = -20, losing 20 columns on each side; to size 80 it uses a white
// 100x100 square with the picture at y = 20. A tall 60x100 picture sits at y = -20 in a 60x60
// square and loses rows at top and bottom. The painters end with their branch, before ScaleSquare
// reads the square.
QImage MakeSquareImage(const QImage& image, int size) {
  const QImage source = image.convertToFormat(kFormat);
  const int w = source.width();
  const int h = source.height();
  QImage square;
  if (w == h) {
    square = source;
  } else if (w > h && size < h) {
    square = QImage(h, h, kFormat);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawImage((h - w) / 2, 0, source);
  } else {
    square = QImage(w, w, kFormat);
    square.fill(Qt::white);
    QPainter painter(&square);
    painter.drawImage(0, (w - h) / 2, source);
  }
  return ScaleSquare(square, size);
}

QImage MakeSquareAvatar(const QImage& image, int side) {
  if (image.isNull() || side <= 0) {
    return {};
  }
  const int edge = std::min(image.width(), image.height());
  const QImage square = image.convertToFormat(kFormat).copy(
      (image.width() - edge) / 2, (image.height() - edge) / 2, edge, edge);
  return ScaleSquare(square, side);
}

const QImage& CornerMask(int size) {
  static const QImage r30 = BuildCornerMask(30, kCorner30.data(), 4);
  static const QImage r50 = BuildCornerMask(50, kCorner50.data(), 5);
  return size <= 30 ? r30 : r50;
}

QImage RoundCorners(const QImage& image) {
  QImage result = image.convertToFormat(kFormat);
  const int w = result.width();
  const int h = result.height();
  const QImage& mask = CornerMask(std::min(w, h) <= 30 ? 30 : 50);
  const int mw = mask.width();
  const int mh = mask.height();
  // At most half the image per side, so that no pixel belongs to two corners and gets scaled
  // twice. A 40x200 image uses the 50 mask with qx = 20 and qy = 25.
  const int qx = std::min(w, mw) / 2;
  const int qy = std::min(h, mh) / 2;
  const auto combine = [&](int x, int y, int mx, int my) {
    const uint32_t v = qRed(mask.pixel(mx, my));
    if (v < 255) {
      result.setPixel(x, y, ScalePixel(result.pixel(x, y), v));
    }
  };
  for (int y = 0; y < qy; ++y) {
    for (int x = 0; x < qx; ++x) {
      combine(x, y, x, y);
      combine(w - 1 - x, y, mw - 1 - x, y);
      combine(x, h - 1 - y, x, mh - 1 - y);
      combine(w - 1 - x, h - 1 - y, mw - 1 - x, mh - 1 - y);
    }
  }
  return result;
}

QImage AlphaToGrayImage(const QImage& image) {
  QImage result = image.convertToFormat(kFormat);
  for (int y = 0; y < result.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x) {
      const int a = qAlpha(row[x]);
      row[x] = qRgba(a, a, a, 255);
    }
  }
  return result;
}

// The result has the mask's size and takes the image's top-left part, with the mask's alpha in
// place of its own. A mask larger in either direction gives the image back unchanged.
QImage ApplyAlphaMask(const QImage& image, const QImage& mask) {
  if (image.width() < mask.width() || image.height() < mask.height()) {
    return image;
  }
  const QImage source = image.convertToFormat(kFormat);
  const QImage alpha = mask.convertToFormat(kFormat);
  QImage result(mask.size(), kFormat);
  for (int y = 0; y < result.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    const auto* m = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x) {
      out[x] = (in[x] & 0x00FFFFFFu) | (m[x] & 0xFF000000u);
    }
  }
  return result;
}

QImage SharpenImage(const QImage& image, int amount) {
  const QImage source = image.convertToFormat(kFormat);
  if (amount == 0 || source.isNull()) {
    return source;
  }
  // out = centre + (N - 12 x centre) / t, N being the eight neighbours with the edge ones
  // counted twice: t = 12 x (-amount / 100) softens, t = -12 x (100 / amount) sharpens.
  const double t = amount < 0 ? -0.12 * amount : -1200.0 / amount;
  const int w = source.width();
  const int h = source.height();
  QImage result(w, h, kFormat);
  const auto at = [&](int x, int y) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return reinterpret_cast<const QRgb*>(source.constScanLine(y))[x];
  };
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb edges[] = {at(x - 1, y), at(x + 1, y), at(x, y - 1), at(x, y + 1)};
      const QRgb corners[] = {at(x - 1, y - 1), at(x + 1, y - 1), at(x - 1, y + 1),
                              at(x + 1, y + 1)};
      int channels[4];
      for (int c = 0; c < 4; ++c) {
        const int shift = 8 * c;
        int neighbours = 0;
        for (QRgb p : edges) {
          neighbours += 2 * static_cast<int>((p >> shift) & 0xFF);
        }
        for (QRgb p : corners) {
          neighbours += static_cast<int>((p >> shift) & 0xFF);
        }
        const int centre = static_cast<int>((at(x, y) >> shift) & 0xFF);
        const double value = centre + (neighbours - 12.0 * centre) / t;
        channels[c] = std::clamp(static_cast<int>(value + (value < 0 ? -0.5 : 0.5)), 0, 255);
      }
      const int a = channels[3];  // premultiplied: no colour byte above the alpha
      out[x] =
          qRgba(std::min(channels[2], a), std::min(channels[1], a), std::min(channels[0], a), a);
    }
  }
  return result;
}

// A row is split into runs of pixels with alpha from lo to hi, both included. A run with exactly
// the span of one in the row above lengthens that one's rectangle; otherwise it starts a new one.
// Pixels 2 to 4 in rows 0 and 1 give one rectangle, and 2 to 5 in row 2 a second.
std::vector<QRect> ImageAlphaRects(const QImage& image, int lo, int hi) {
  struct Run {
    int x0;
    int x1;
    size_t rect;
  };
  const QImage source = image.convertToFormat(kFormat);
  std::vector<QRect> rects;
  std::vector<Run> previous;
  std::vector<Run> current;
  for (int y = 0; y < source.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    current.clear();
    for (int x = 0; x < source.width();) {
      const auto inside = [&](int i) { return qAlpha(row[i]) >= lo && qAlpha(row[i]) <= hi; };
      if (!inside(x)) {
        ++x;
        continue;
      }
      const int x0 = x;
      while (x < source.width() && inside(x)) {
        ++x;
      }
      Run run{x0, x, rects.size()};
      bool extended = false;
      for (const Run& above : previous) {
        if (above.x0 > x0) {
          break;
        }
        if (above.x0 == x0 && above.x1 == x) {
          rects[above.rect].setBottom(y);
          run.rect = above.rect;
          extended = true;
          break;
        }
      }
      if (!extended) {
        rects.emplace_back(QPoint(x0, y), QPoint(x - 1, y));
      }
      current.push_back(run);
    }
    std::swap(previous, current);
  }
  return rects;
}

QImage MakeGlowImage(const std::function<void(QPainter&)>& drawing, int width, int height,
                     const QColor& color, int passes) {
  QImage on_black(width, height, kFormat);
  QImage on_white(width, height, kFormat);
  on_black.fill(Qt::black);
  on_white.fill(Qt::white);
  {
    QPainter black_painter(&on_black);
    drawing(black_painter);
    QPainter white_painter(&on_white);
    drawing(white_painter);
  }
  QImage mask(width, height, kFormat);
  for (int y = 0; y < height; ++y) {
    const auto* b = reinterpret_cast<const QRgb*>(on_black.constScanLine(y));
    const auto* w = reinterpret_cast<const QRgb*>(on_white.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(mask.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // A pixel the drawing left alone is still black on black and white on white. One canvas
      // would not do: black strokes leave no trace on the black one.
      const bool empty = (b[x] & 0xFFFFFFu) == 0 && (w[x] & 0xFFFFFFu) == 0xFFFFFFu;
      out[x] = empty ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
  }
  for (int k = 1; k <= passes; ++k) {
    // The blur grows as k rises: with 3 passes the amounts are -300, -200 and -100, so t is 36, 24
    // and 12, and a pixel moves a third, half, then all the way to its neighbours' average.
    mask = SharpenImage(mask, -100 * (passes - k + 1));
  }
  QImage glow(width, height, kFormat);
  for (int y = 0; y < height; ++y) {
    const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(glow.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // The blurred grey becomes the alpha; the alpha of color itself is ignored.
      out[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), qRed(m[x])));
    }
  }
  return glow;
}

}  // namespace jwbase
