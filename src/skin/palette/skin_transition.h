#pragma once

#include <QColor>
#include <QImage>

namespace skin {

// One frame of the change from one skin to the next, `percent` of the way (0 to 100): every
// channel is (old × (100 - percent) + new × percent) / 100, alpha 255. A null picture stands for
// its skin's plain colour; two null pictures give the null image. Where the two pictures differ
// in size the frame covers both, and a pixel outside one picture counts as that skin's colour.
[[nodiscard]] QColor MixColor(const QColor& from, const QColor& to, int percent);
[[nodiscard]] QImage MixSkinPictures(const QImage& from, const QColor& from_color, const QImage& to,
                                     const QColor& to_color, int percent);

}  // namespace skin
