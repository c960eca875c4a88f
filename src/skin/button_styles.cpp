// The framework's standard button styles, drawn here since no skin picture stands behind them.

#include "skin/ctrl_styles.h"
#include "skin/framework_styles.h"

#include <QPainter>
#include <QPainterPath>

namespace skin {
namespace {

constexpr QColor kFace{0xF0, 0xF0, 0xF0};
constexpr QColor kLine{0xA0, 0xA0, 0xA0};

// 16 x 16 pictures of the OK, cancel and exit buttons.
ui::SpotImage Picture(int which) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor(0x20, 0x80, 0x20), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  if (which == 0) {  // a tick
    p.setPen(pen);
    p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
  } else if (which == 1) {  // a cross
    pen.setColor(QColor(0xC0, 0x20, 0x20));
    // The painter keeps its own copy of the pen, so a changed colour counts only after setPen.
    p.setPen(pen);
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
  } else {  // a door left by an arrow
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.4));
    p.drawRect(QRectF(2.5, 2.5, 7, 11));
    pen.setColor(QColor(0x20, 0x50, 0xB0));
    pen.setWidthF(1.8);
    p.setPen(pen);
    p.drawLine(QPointF(6.5, 8), QPointF(14, 8));
    p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(14, 8), QPointF(11, 11)}));
  }
  // Painting ends before the image is copied into the result, because copying an image with an
  // active painter makes Qt copy its pixels.
  p.end();
  return {image, {0, 0}, {0, 0}};
}

// The looks keep their defaults here and FacedStyle fills them, so StyleNormal gets only font,
// colours and pictures.
ButtonStyle BaseStyle() {
  ButtonStyle s;
  s.font = StandardFont();
  s.monocolor = {QColor(Qt::black), QColor(Qt::black), QColor(Qt::black), kLine};
  s.ok = Picture(0);
  s.cancel = Picture(1);
  s.exit = Picture(2);
  return s;
}

// A face with a one-pixel line on the sides asked for; the inside stretches.
ui::Look Face(QColor face, QColor line, bool left, bool top, bool right, bool bottom) {
  QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
  image.fill(face);
  // One index walks all four sides; a corner shared by two sides gets the same colour from both,
  // so their order does not matter.
  for (int i = 0; i < 4; ++i) {
    if (left) image.setPixelColor(0, i, line);
    if (right) image.setPixelColor(3, i, line);
    if (top) image.setPixelColor(i, 0, line);
    if (bottom) image.setPixelColor(i, 3, line);
  }
  return ui::Look(ui::SpotImage{image, {1, 1}, {3, 3}});
}

ButtonStyle FacedStyle(bool left, bool top, bool right, bool bottom) {
  ButtonStyle s = BaseStyle();
  // Entry i of both arrays makes look i. lighter(106) raises the brightness by 6 percent and
  // darker(112) divides it by 1.12, so 240 becomes about 254 and 214.
  const QColor faces[4] = {kFace, kFace.lighter(106), kFace.darker(112), kFace};
  const QColor lines[4] = {kLine, kLine, kLine.darker(120), kLine.lighter(120)};
  for (int i = 0; i < 4; ++i) {
    s.look[static_cast<size_t>(i)] = Face(faces[i], lines[i], left, top, right, bottom);
  }
  return s;
}

}  // namespace

const ButtonStyle& ButtonStyle::StyleNormal() {
  // Built at the first call, not at program start; later calls return a reference to the same
  // object.
  static const ButtonStyle style = BaseStyle();
  return style;
}

const ButtonStyle& ButtonStyle::StyleEdge() {
  static const ButtonStyle style = FacedStyle(true, false, false, false);
  return style;
}

const ButtonStyle& ButtonStyle::StyleLeftEdge() {
  // The third flag is the right side, so the line is drawn there.
  static const ButtonStyle style = FacedStyle(false, false, true, false);
  return style;
}

const ButtonStyle& ButtonStyle::StyleScroll() {
  // The lambda lets the press offset be set before the shared style becomes const.
  static const ButtonStyle style = [] {
    ButtonStyle s = FacedStyle(true, true, true, true);
    s.pressoffset = QPoint(1, 1);
    return s;
  }();
  return style;
}

}  // namespace skin
