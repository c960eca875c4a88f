#pragma once

#include <QColor>
#include <QImage>
#include <QRgb>

#include <cstdint>
#include <string>

namespace jwbase {

// The HSI colour model of the skin's colourisation: all values 0..1, hue as a fraction of a
// full turn. UI thread.
struct Hsi {
  double h = 0;
  double s = 0;
  double i = 0;
};
struct Rgb {
  double r = 0;
  double g = 0;
  double b = 0;
};

[[nodiscard]] Hsi RgbToHsi(double r, double g, double b);
[[nodiscard]] Rgb HsiToRgb(double h, double s, double i);  // channels may exceed 1
[[nodiscard]] Hsi ColorToHsi(const QColor& color);
[[nodiscard]] QColor HsiToColor(double h, double s, double i);
[[nodiscard]] double GetColorHue(const QColor& color);

// What to colourise to: each of hue, saturation and intensity either replaces the pixel's
// (absolute) or shifts, scales or adjusts it (relative).
struct ColorizeTarget {
  double hue = 0;
  double saturation = 1;
  double intensity = 0;
  bool hue_absolute = false;
  bool saturation_absolute = false;
  bool intensity_absolute = false;
};

// A premultiplied pixel colourised; the transparent pixel and opaque white stay as they are.
[[nodiscard]] QRgb ColorizePixel(QRgb pixel, const ColorizeTarget& target);
[[nodiscard]] QColor ColorizeColorValue(const QColor& color, const ColorizeTarget& target);
// Uses the image's registered cache (RegisterColorizeCache) when there is one.
[[nodiscard]] QImage ColorizeImagePixels(const QImage& image, const ColorizeTarget& target);

// Remembers the distinct colours of a start-up skin image so that colourising it works per
// distinct colour and tinting becomes possible. Keyed by the image's pixel buffer; kept for the
// life of the process.
void RegisterColorizeCache(const QImage& image);
// Only for a registered image (others come back unchanged): every visible pixel but opaque
// white takes the colour's red, green and blue and keeps its alpha.
[[nodiscard]] QImage TintCachedImage(const QImage& image, const QColor& color);

// Exactly "#" and eight hexadecimal digits (either case), first digit most significant.
[[nodiscard]] bool ParseHexColor(const std::string& text, uint32_t& value);
// "#rrggbb", lower case.
[[nodiscard]] std::string ColorToHexText(const QColor& color);

}  // namespace jwbase
