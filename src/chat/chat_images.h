#pragma once

#include <QColor>
#include <QImage>

namespace jwtalk {

// The screen area at (x, y), w by h, drawn on white: all white where the screen cannot be read.
[[nodiscard]] QImage CaptureScreenRect(int x, int y, int w, int h);

// The image with `to`'s colour in place of `from` in every pixel that is not transparent; with
// an invalid `from`, in every fully opaque pixel. Alpha stays.
[[nodiscard]] QImage RecolorImage(const QImage& image, const QColor& from, const QColor& to);

}  // namespace jwtalk
