#pragma once

#include <QColor>
#include <QImage>

namespace ctrls {

// The skin's current colourisation: all three targets zero means none. Process-wide; set by
// the skin system. UI thread.
struct Colorization {
  double hue = 0;
  double saturation = 0;
  double intensity = 0;
  bool tint = false;
  QColor tint_color;
  QImage texture;
  int texture_mode = 0;
};
[[nodiscard]] Colorization& CurrentColorization();

// One colour and one image under the current colourisation (unchanged without one).
[[nodiscard]] QColor ColorizeColor(const QColor& color);
[[nodiscard]] QImage ColorizeImage(const QImage& image);
// Puts the two above into the skin store's hook, so that every skin read is colourised.
void InstallColorizeRoutines();

// The colour of a picture's fullest hue band: the average hue, saturation and intensity
// (capped at 0.8) of the pixels near it. The null colour for an empty picture.
[[nodiscard]] QColor DominantColor(const QImage& image);
// The same after scaling the picture down to fit size x size.
[[nodiscard]] QColor FitDominantColor(const QImage& image, int size);

}  // namespace ctrls
