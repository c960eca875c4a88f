/*
 * Recolours pixels and whole images by way of the HSI model. A premultiplied pixel is divided by
 * its alpha, converted to HSI, adjusted to the target and converted back with its alpha applied
 * again. Images registered beforehand have an entry in a process-wide map that numbers their
 * distinct colours, so that recolouring converts each colour once; tinting works for those images
 * only.
 */
#include "base/hsi_color.h"

#include "base/image_routines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

namespace jwbase {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kThirdTurn = kTwoPi / 3;
constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
constexpr QRgb kOpaqueWhite = 0xFFFFFFFFu;

struct HsiBytes {
  uint8_t h, s, i, a;
  // Alpha is part of the key because one colour at two alphas gives two different premultiplied
  // results.
  bool operator<(const HsiBytes& o) const {
    return std::tie(h, s, i, a) < std::tie(o.h, o.s, o.i, o.a);
  }
};

struct ColorizeCache {
  std::vector<int> index_map;  // per pixel: -1 (transparent or opaque white) or value number
  std::vector<QRgb> results;   // per distinct value; alpha 0: not computed yet
  std::vector<HsiBytes> values;
  int count = 0;
  bool dirty = false;
};

// Keyed by QImage::cacheKey, which copies share until one of them is modified; a modified image
// therefore no longer finds its entry.
std::map<qint64, ColorizeCache>& Caches() {
  static std::map<qint64, ColorizeCache> caches;
  return caches;
}

// Rounds to nearest and clamps: 0.5 gives 128, and 1.2, which HsiToRgb can produce, gives 255.
uint8_t RoundedByte(double value) {
  return static_cast<uint8_t>(std::clamp(std::floor(255 * value + 0.5), 0.0, 255.0));
}

// One sector of the HSI to RGB conversion: the channel that rises with the hue.
double RisingChannel(double H, double s, double i) {
  // H is the angle within the sector, 0 to a third of a turn. At 0 the quotient is 2 and the
  // result i * (1 + 2s); at the far end it is -1 and the result i * (1 - s).
  return i * (1 + s * std::cos(H) / std::cos(kThirdTurn / 2 - H));
}

// Dividing by alpha undoes the premultiplication and scales to 0..1 in one step. Alpha must not be
// 0; the callers deal with transparent pixels first.
Hsi Unpremultiplied(QRgb pixel) {
  const double a = qAlpha(pixel);
  return RgbToHsi(qRed(pixel) / a, qGreen(pixel) / a, qBlue(pixel) / a);
}

QRgb ColorizeHsi(const Hsi& hsi, int alpha, const ColorizeTarget& t) {
  // The added 1 keeps the sum from going negative for shifts down to -1. A shift of 0.3 on hue 0.9
  // gives fmod(2.2, 1), that is 0.2.
  const double h = t.hue_absolute ? t.hue : std::fmod(t.hue + 1 + hsi.h, 1.0);
  const double s =
      t.saturation_absolute ? t.saturation : std::clamp(hsi.s * t.saturation, 0.0, 1.0);
  double i = t.intensity;
  if (!t.intensity_absolute) {
    // Bright pixels move by a share of the distance to 1, dark ones by a share of their own value.
    // With 0.5, an intensity of 0.8 becomes 0.9 and 0.4 becomes 0.6; both formulas agree at 0.5,
    // so there is no jump.
    i = hsi.i > 0.5 ? hsi.i + t.intensity * (1 - hsi.i) : hsi.i + hsi.i * t.intensity;
    i = std::clamp(i, 0.0, 1.0);
  }
  const Rgb rgb = HsiToRgb(h, s, i);
  // Scales by alpha instead of 255, which yields the premultiplied form with no channel above
  // alpha.
  const auto channel = [alpha](double v) {
    return static_cast<int>(
        std::clamp(std::floor(alpha * std::clamp(v, 0.0, 1.0) + 0.5), 0.0, 255.0));
  };
  return qRgba(channel(rgb.r), channel(rgb.g), channel(rgb.b), alpha);
}

HsiBytes PixelToHsiBytes(QRgb pixel) {
  const Hsi hsi = Unpremultiplied(pixel);
  // Truncates to 256 steps so that nearly equal colours share one number; a registered image can
  // therefore differ slightly from one coloured pixel by pixel.
  const auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(255 * v, 0.0, 255.0)); };
  return {byte(hsi.h), byte(hsi.s), byte(hsi.i), static_cast<uint8_t>(qAlpha(pixel))};
}

QRgb ColorizeHsiBytes(const HsiBytes& v, const ColorizeTarget& target) {
  return ColorizeHsi({v.h / 255.0, v.s / 255.0, v.i / 255.0}, v.a, target);
}

}  // namespace

// The hue comes from an arccosine, which covers half a turn only; g < b selects the other half.
// Pure green has cosine -0.5 and hue 1/3; pure blue has the same cosine but hue 2/3.
Hsi RgbToHsi(double r, double g, double b) {
  const double i = (r + g + b) / 3;
  if (i == 0) {
    return {};
  }
  const double s = 1 - std::min({r, g, b}) / i;
  // Greys have no hue, and their root argument below would be 0.
  if (s <= 1e-6) {
    return {0, s, i};
  }
  const double root = InvSqrt(static_cast<float>((r - g) * (r - g) + (r - b) * (g - b)));
  // The approximate root can push the cosine a hair past +-1, where acos has no value.
  const double cosine = std::clamp(((r - g) + (r - b)) / 2 * root, -1.0, 1.0);
  const double theta = std::acos(cosine) / kTwoPi;
  return {g >= b ? theta : 1 - theta, s, i};
}

// Each third of the turn has one lowest channel, i * (1 - s); the last channel follows from the
// sum of all three being 3i. Hue 1/3 with s = 1 and i = 1/3 gives r = 0, g = 1, b = 0.
Rgb HsiToRgb(double h, double s, double i) {
  double H = kTwoPi * h;
  Rgb rgb;
  if (H < kThirdTurn) {
    rgb.b = i * (1 - s);
    rgb.r = RisingChannel(H, s, i);
    rgb.g = 3 * i - (rgb.r + rgb.b);
  } else if (H < 2 * kThirdTurn) {
    H -= kThirdTurn;
    rgb.r = i * (1 - s);
    rgb.g = RisingChannel(H, s, i);
    rgb.b = 3 * i - (rgb.r + rgb.g);
  } else {
    H -= 2 * kThirdTurn;
    rgb.g = i * (1 - s);
    rgb.b = RisingChannel(H, s, i);
    rgb.r = 3 * i - (rgb.g + rgb.b);
  }
  return rgb;
}

Hsi ColorToHsi(const QColor& color) {
  return RgbToHsi(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0);
}

QColor HsiToColor(double h, double s, double i) {
  const Rgb rgb = HsiToRgb(h, s, i);
  return QColor(RoundedByte(rgb.r), RoundedByte(rgb.g), RoundedByte(rgb.b));
}

double GetColorHue(const QColor& color) { return ColorToHsi(color).h; }

QRgb ColorizePixel(QRgb pixel, const ColorizeTarget& target) {
  if (qAlpha(pixel) == 0) {
    return 0;
  }
  if (pixel == kOpaqueWhite) {
    return pixel;
  }
  return ColorizeHsi(Unpremultiplied(pixel), qAlpha(pixel), target);
}

QColor ColorizeColorValue(const QColor& color, const ColorizeTarget& target) {
  // qRgb sets alpha to 255, so the premultiplied and plain forms are the same here, and white
  // comes back unchanged.
  return QColor(ColorizePixel(qRgb(color.red(), color.green(), color.blue()), target));
}

QImage ColorizeImagePixels(const QImage& image, const ColorizeTarget& target) {
  auto& caches = Caches();
  const auto found = caches.find(image.cacheKey());
  QImage result = image.convertToFormat(kFormat);
  if (found == caches.end()) {
    for (int y = 0; y < result.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
      for (int x = 0; x < result.width(); ++x) {
        row[x] = ColorizePixel(row[x], target);
      }
    }
    return result;
  }
  ColorizeCache& cache = found->second;
  // Results belong to one target, so those of the previous call are discarded.
  std::fill(cache.results.begin(), cache.results.end(), 0);
  size_t n = 0;
  // Must visit pixels in the same row order as RegisterColorizeCache; n also advances over skipped
  // pixels.
  for (int y = 0; y < result.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x, ++n) {
      const int index = cache.index_map[n];
      if (index < 0) {
        continue;
      }
      QRgb& done = cache.results[index];
      // Alpha 0 can mark an empty slot because transparent pixels are never numbered and
      // colourising keeps the alpha.
      if (qAlpha(done) == 0) {
        done = ColorizeHsiBytes(cache.values[index], target);
      }
      row[x] = done;
    }
  }
  cache.dirty = false;
  return result;
}

void RegisterColorizeCache(const QImage& image) {
  const QImage source = image.convertToFormat(kFormat);
  ColorizeCache cache;
  std::map<HsiBytes, int> numbers;
  for (int y = 0; y < source.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      if (qAlpha(row[x]) == 0 || row[x] == kOpaqueWhite) {
        cache.index_map.push_back(-1);
        continue;
      }
      const HsiBytes value = PixelToHsiBytes(row[x]);
      // An existing value keeps its first number: pixels A, A, transparent, B are mapped to 0, 0,
      // -1, 1.
      const auto [it, added] = numbers.emplace(value, cache.count);
      if (added) {
        cache.values.push_back(value);
        ++cache.count;
      }
      cache.index_map.push_back(it->second);
    }
  }
  cache.results.assign(cache.count, 0);
  cache.dirty = true;
  Caches()[image.cacheKey()] = std::move(cache);
}

QImage TintCachedImage(const QImage& image, const QColor& color) {
  if (Caches().count(image.cacheKey()) == 0) {
    return image;
  }
  QImage result = image.convertToFormat(kFormat);
  for (int y = 0; y < result.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x) {
      if (qAlpha(row[x]) == 0) {
        row[x] = 0;
      } else if (row[x] != kOpaqueWhite) {
        // Keeps the premultiplied form valid: the colour scaled by the pixel's alpha.
        row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), qAlpha(row[x])));
      }
    }
  }
  return result;
}

bool ParseHexColor(const std::string& text, uint32_t& value) {
  if (text.size() != 9 || text[0] != '#') {
    return false;
  }
  // Collected apart from `value`, which stays untouched on failure. "#80ff0000" gives 0x80FF0000.
  uint32_t parsed = 0;
  for (size_t k = 1; k < 9; ++k) {
    const char c = text[k];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    parsed = (parsed << 4) | static_cast<uint32_t>(digit);
  }
  value = parsed;
  return true;
}

std::string ColorToHexText(const QColor& color) {
  // Seven characters and the terminating zero.
  char text[8];
  std::snprintf(text, sizeof(text), "#%02x%02x%02x", color.red(), color.green(), color.blue());
  return text;
}

}  // namespace jwbase
