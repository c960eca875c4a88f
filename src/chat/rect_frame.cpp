/*
 * Puts a border around a control by taking the same margins off the layout rectangle that it adds
 * to the wanted size.
 */
#include "chat/rect_frame.h"

#include <QPainter>

namespace jwtalk {

RectFrame::RectFrame(const QColor& color, int left, int top, int right, int bottom)
    : color_(color), margins_(left, top, right, bottom) {}

// Margins 1, 2, 3, 4 leave 96 by 44 of a 100 by 50 rectangle.
void RectFrame::FrameLayout(QRect& r) { r = r.marginsRemoved(margins_); }

void RectFrame::FrameAddSize(QSize& size) {
  size += QSize(margins_.left() + margins_.right(), margins_.top() + margins_.bottom());
}

void RectFrame::FramePaint(QPainter& painter, const QRect& r) {
  // The framed control paints its own area over the fill.
  if (color_.isValid()) painter.fillRect(r, color_);
}

QMargins RectFrame::Margins() const { return margins_; }

}  // namespace jwtalk
