/*
 * Applies one process-wide colourisation to colours and images, and finds the colour that stands
 * out in a picture. The colour and image functions read the shared state at each call and hand
 * their input back when it is neutral; the installed hook routes skin reads through them. The
 * dominant-colour functions do not consult that state and work from the pixels alone.
 */
#include "ctrls/colorize.h"

#include "base/hsi_color.h"
#include "skin/colorize_hook.h"

#include <array>
#include <cmath>

namespace ctrls {

Colorization& CurrentColorization() {
  static Colorization colorization;
  return colorization;
}

namespace {

bool Neutral(const Colorization& c) {
  return c.hue == 0 && c.saturation == 0 && c.intensity == 0;
}

jwbase::ColorizeTarget TargetOf(const Colorization& c) {
  jwbase::ColorizeTarget target;
  target.hue = c.hue;
  target.saturation = c.saturation;
  target.intensity = c.intensity;
  return target;
}

}  // namespace

QColor ColorizeColor(const QColor& color) {
  const Colorization& c = CurrentColorization();
  if (Neutral(c) || !color.isValid()) return color;
  return jwbase::ColorizeColorValue(color, TargetOf(c));
}

QImage ColorizeImage(const QImage& image) {
  const Colorization& c = CurrentColorization();
  if (Neutral(c) || image.isNull()) return image;
  // A tint replaces the three targets for images; ColorizeColor uses the targets whether or not a
  // tint is set.
  if (c.tint) return jwbase::TintCachedImage(image, c.tint_color);
  return jwbase::ColorizeImagePixels(image, TargetOf(c));
}

void InstallColorizeRoutines() {
  skin::ColorizeFunctions& hook = skin::GetColorizeFunctions();
  // The lambdas capture nothing and look up the colourisation when called, so changing it needs no
  // second installation.
  hook.color = [](const QColor& color) { return ColorizeColor(color); };
  hook.image = [](const QImage& image) { return ColorizeImage(image); };
}

QColor DominantColor(const QImage& input) {
  if (input.isNull() || input.width() * input.height() == 0) {
    return QColor();  // nothing to count
  }
  const QImage image = input.convertToFormat(QImage::Format_ARGB32);
  std::vector<jwbase::Hsi> pixels;
  pixels.reserve(static_cast<size_t>(image.width()) * image.height());
  double intensity_sum = 0;
  // A hue of exactly 1 falls into the eleventh bucket, which is folded into the first after the
  // loop because 0 and 1 are the same hue.
  std::array<int, 11> buckets{};
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // A transparent pixel is the null colour, which counts as black.
      const QColor color = qAlpha(line[x]) == 0 ? QColor(Qt::black) : QColor(line[x]);
      const jwbase::Hsi hsi = jwbase::ColorToHsi(color);
      intensity_sum += hsi.i;
      pixels.push_back(hsi);
      // A negative saturation keeps the pixel out of the hue count, but its intensity is already
      // in the sum used for the grey result.
      if (hsi.s < 0) continue;
      ++buckets[static_cast<int>(std::floor(10 * hsi.h))];
    }
  }
  buckets[0] += buckets[10];
  int best = 0;
  for (int b = 1; b < 10; ++b) {
    if (buckets[b] > buckets[best]) best = b;
  }
  if (buckets[best] == 0) {
    return jwbase::HsiToColor(0, 0, intensity_sum / static_cast<double>(pixels.size()));
  }
  // The pixels within 0.1 of the band's centre around the circle; hues are averaged as angles,
  // so that 0.98 and 0.02 give red rather than cyan.
  const double centre = best * 0.1 + 0.05;
  double sx = 0, sy = 0, ss = 0, si = 0;
  int count = 0;
  for (const jwbase::Hsi& p : pixels) {
    if (p.s < 0) continue;
    // For band 0 the centre is 0.05: a hue of 0.98 is 0.93 away directly but 0.07 around the
    // circle, so it counts.
    double d = std::fabs(p.h - centre);
    d = std::min(d, 1 - d);
    if (d > 0.1) continue;
    sx += std::cos(2 * M_PI * p.h);
    sy += std::sin(2 * M_PI * p.h);
    ss += p.s;
    si += std::min(p.i, 0.8);
    ++count;
  }
  double h = std::atan2(sy, sx) / (2 * M_PI);
  if (h < 0) h += 1;
  // The count cannot be zero, since the winning band's own pixels lie within about 0.05 of its
  // centre.
  return jwbase::HsiToColor(h, ss / count, si / count);
}

QColor FitDominantColor(const QImage& image, int size) {
  if (image.width() <= size && image.height() <= size) {
    return DominantColor(image);
  }
  // The longer side becomes size and the other follows by integer division: 400x100 at size 100
  // gives 100x25, while 1000x2 gives 100x0, which expandedTo raises to 100x1.
  const QSize fitted = image.width() > image.height()
                           ? QSize(size, size * image.height() / image.width())
                           : QSize(size * image.width() / image.height(), size);
  return DominantColor(image.scaled(fitted.expandedTo(QSize(1, 1))));
}

}  // namespace ctrls
