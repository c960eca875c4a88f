/*
 * Paints a look, be it a colour, an image or a composition, into a rectangle and tells how wide
 * its fixed border is. PaintLook chooses by kind and calls itself for the base of a composed look.
 * InnerArea turns the spots of an image into border and centre for both LookMargins and
 * PaintStretchedImage, so the reported margins match the painted ones. PaintLookEdge builds its
 * clip from these margins, while CalcFramePos works apart on plain numbers.
 */
#include "ctrls/look_painter.h"

#include <QPainter>

#include <algorithm>

namespace ctrls {
namespace {

// The fixed border of an image as [x1, x2) x [y1, y2) inner area.
struct Inner {
  int x1, x2, y1, y2;
};

Inner InnerArea(const ui::SpotImage& spot) {
  const int w = spot.image.width();
  const int h = spot.image.height();
  int x1 = spot.hot_spot.x();
  int y1 = spot.hot_spot.y();
  // A second spot at (0, 0) stands for none.
  if (spot.second_spot != QPoint(0, 0)) {
    int x2 = spot.second_spot.x();
    int y2 = spot.second_spot.y();
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // The second spot is the last inner pixel, hence the 1 added: on a width of 10, spots 3 and 6
    // give [3, 7) and a border of 3 on either side.
    return {x1, std::min(x2 + 1, w), y1, std::min(y2 + 1, h)};
  }
  // Symmetric around the middle; a spot past the middle is mirrored.
  if (x1 > w / 2) x1 = w - x1;
  if (y1 > h / 2) y1 = h - y1;
  // A spot at 7 on a width of 10 has become 3 and gives [3, 7). A spot at 5 gives [5, 5), an empty
  // centre that PaintPart skips.
  return {x1, w - x1, y1, h - y1};
}

void PaintPart(QPainter& painter, int x, int y, int w, int h, const QImage& image,
               const QRect& source) {
  if (w <= 0 || h <= 0 || source.isEmpty()) {
    return;
  }
  painter.drawImage(QRect(x, y, w, h), image, source);
}

}  // namespace

QMargins LookMargins(const ui::Look& look) {
  const ui::SpotImage* spot = look.image();
  if (spot == nullptr && look.composed() != nullptr && look.composed()->base) {
    // A composed look has the margins of its base; the picture over it plays no part.
    return LookMargins(*look.composed()->base);
  }
  if (spot == nullptr || spot->IsEmpty()) {
    return {};
  }
  const Inner in = InnerArea(*spot);
  return {in.x1, in.y1, spot->image.width() - in.x2, spot->image.height() - in.y2};
}

void PaintStretchedImage(QPainter& painter, const ui::SpotImage& spot, const QRect& r,
                         bool mask) {
  const QImage& image = spot.image;
  if (image.isNull() || r.isEmpty()) {
    return;
  }
  if (mask) {
    QImage canvas(r.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor::fromRgba(image.pixel(image.width() - 1, image.height() - 1)));
    QPainter over(&canvas);
    // Source mode replaces the filled pixels instead of blending, so transparent parts of the
    // picture do not let the fill colour through.
    over.setCompositionMode(QPainter::CompositionMode_Source);
    over.drawImage(0, 0, image);
    over.end();
    painter.drawImage(r.topLeft(), canvas);
    return;
  }
  const int w = image.width();
  const int h = image.height();
  const Inner in = InnerArea(spot);
  const int left = in.x1;
  const int right = w - in.x2;
  const int top = in.y1;
  const int bottom = h - in.y2;
  // A target too small for both borders gets the whole image scaled into it, since the centre
  // would have a negative size.
  if (r.width() < left + right || r.height() < top + bottom) {
    painter.drawImage(r, image);
    return;
  }
  // An image 10 wide with borders of 3 on a target of 100 has its 4 centre columns stretched to
  // 94.
  const int cw = r.width() - left - right;  // centre of the target
  const int ch = r.height() - top - bottom;
  const int iw = in.x2 - in.x1;  // centre of the source
  const int ih = in.y2 - in.y1;
  const int x0 = r.left();
  const int y0 = r.top();
  const int xr = r.left() + left + cw;
  const int yb = r.top() + top + ch;
  PaintPart(painter, x0, y0, left, top, image, QRect(0, 0, left, top));
  PaintPart(painter, xr, y0, right, top, image, QRect(in.x2, 0, right, top));
  PaintPart(painter, x0, yb, left, bottom, image, QRect(0, in.y2, left, bottom));
  PaintPart(painter, xr, yb, right, bottom, image, QRect(in.x2, in.y2, right, bottom));
  PaintPart(painter, x0 + left, y0, cw, top, image, QRect(in.x1, 0, iw, top));
  PaintPart(painter, x0 + left, yb, cw, bottom, image, QRect(in.x1, in.y2, iw, bottom));
  PaintPart(painter, x0, y0 + top, left, ch, image, QRect(0, in.y1, left, ih));
  PaintPart(painter, xr, y0 + top, right, ch, image, QRect(in.x2, in.y1, right, ih));
  PaintPart(painter, x0 + left, y0 + top, cw, ch, image, QRect(in.x1, in.y1, iw, ih));
}

void PaintLook(QPainter& painter, const QRect& r, const ui::Look& look) {
  if (const QColor* color = look.color()) {
    painter.fillRect(r, *color);
  } else if (const ui::SpotImage* spot = look.image()) {
    PaintStretchedImage(painter, *spot, r, false);
  } else if (const ui::Look::Composed* composed = look.composed()) {
    if (composed->base) {
      PaintLook(painter, r, *composed->base);
    }
    if (!composed->over.IsEmpty()) {
      painter.drawImage(r.topLeft(), composed->over.image);
    }
  }
}

void PaintLookEdge(QPainter& painter, const QRect& r, const ui::Look& look) {
  // A colour has zero margins, so its edge is empty.
  const QRegion edge = QRegion(r).subtracted(QRegion(r.marginsRemoved(LookMargins(look))));
  painter.save();
  // Intersecting keeps a clip the caller has set, and restore brings it back unchanged.
  painter.setClipRegion(edge, Qt::IntersectClip);
  PaintLook(painter, r, look);
  painter.restore();
}

std::pair<int, int> CalcFramePos(const skin::Logc& logc, int length) {
  const int a = logc.a;
  const int b = logc.b;
  switch (logc.align) {
    case ui::PosAxis::Align::kCenter: {
      // With a length of 100, a = 5 and b = 20 this gives 45 to 65: centred, then moved by a. The
      // same numbers give 5 to 25 for kLeft, 75 to 95 for kRight and 5 to 80 for kSize, where b is
      // the distance from the far end.
      const int start = (length + 2 * a - b) / 2;
      return {start, start + b};
    }
    case ui::PosAxis::Align::kLeft:
      return {a, a + b};
    case ui::PosAxis::Align::kRight:
      return {length - a - b, length - a};
    case ui::PosAxis::Align::kSize:
      return {a, length - b};
  }
  return {0, 0};
}

}  // namespace ctrls
