#pragma once

#include "skin/skin_values.h"
#include "ui/look.h"

#include <QMargins>
#include <QRect>

#include <utility>

class QPainter;

namespace ctrls {

// Paints a look over `r`: a colour fills it, an image is stretched by its spots, a composed
// look paints its base and then its image at the top-left. The null look paints nothing.
void PaintLook(QPainter& painter, const QRect& r, const ui::Look& look);
// Only the part of the look outside its margins: the edge of a frame.
void PaintLookEdge(QPainter& painter, const QRect& r, const ui::Look& look);

// The widths of the fixed border of a look: the image's spots; zero for colours and null.
[[nodiscard]] QMargins LookMargins(const ui::Look& look);

// A frame picture over a rectangle: corners kept, edges stretched along their length, the
// centre both ways; the inner area is the spots' (see ui::SpotImage). With `mask`, the picture
// is painted at its own size over its bottom-right pixel's colour instead.
void PaintStretchedImage(QPainter& painter, const ui::SpotImage& image, const QRect& r,
                         bool mask);

// Start and end of a logical position on an axis of length `length`.
[[nodiscard]] std::pair<int, int> CalcFramePos(const skin::Logc& logc, int length);

}  // namespace ctrls
