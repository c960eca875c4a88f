/*
 * Draws a scroll bar from a Style record while QScrollBar keeps its own mouse and value handling.
 * Each bar has a private proxy style, Painter, that reads the bar's current record whenever Qt
 * asks for a size, a rectangle, a hit or a picture. Painting and hit testing both go through
 * subControlRect, so a change to the geometry belongs there. A record whose barsize is not
 * positive hands the work to the base style.
 */
#include "ctrls/scroll_bar.h"

#include "ctrls/look_painter.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace ctrls {

// The style of one bar: sub-control rectangles and painting from the bar's record, so that
// the bar's own mouse handling (which asks the style where the thumb is) matches the picture.
class ScrollBar::Painter final : public QProxyStyle {
 public:
  // Keeps the bar and not its record, so a later SetStyle takes effect without a new painter.
  explicit Painter(ScrollBar& bar) : bar_(bar) {}

  [[nodiscard]] bool Skinned() const { return bar_.style_->barsize > 0; }

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (Skinned() && metric == PM_ScrollBarExtent) return bar_.style_->barsize;
    if (Skinned() && metric == PM_ScrollBarSliderMin) return bar_.style_->thumbmin;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override {
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!Skinned() || control != CC_ScrollBar || slider == nullptr) {
      return QProxyStyle::subControlRect(control, option, sub, widget);
    }
    const bool vertical = slider->orientation == Qt::Vertical;
    const QRect r = slider->rect;
    const int length = vertical ? r.height() : r.width();
    // On a bar too short for both arrows they share its length: 20 pixels with an arrowsize of 16
    // give two arrows of 10 and no track.
    const int arrow = std::min(bar_.style_->arrowsize, length / 2);
    const int track = length - 2 * arrow;
    const int range = slider->maximum - slider->minimum;
    // Example: length 200, arrows 16, values 0 to 100, page step 25, position 50, thumbmin 10. The
    // track is 168, the thumb 168 * 25 / 125 = 33, and it starts at 16 + 135 * 50 / 100 = 83. The
    // pages get 67 and 68, and the five parts add up to 200. With an empty range the thumb fills
    // the track, which also avoids a division by zero.
    int thumb = range > 0 ? track * slider->pageStep / (range + slider->pageStep) : track;
    // The minimum is applied first and the track limit last, so a large thumbmin cannot push the
    // thumb over the arrows.
    thumb = std::clamp(std::max(thumb, bar_.style_->thumbmin), 0, track);
    const int start =
        arrow +
        (range > 0 ? (track - thumb) * (slider->sliderPosition - slider->minimum) / range : 0);
    const auto span = [&](int from, int size) {
      return vertical ? QRect(r.left(), r.top() + from, r.width(), size)
                      : QRect(r.left() + from, r.top(), size, r.height());
    };
    switch (sub) {
      case SC_ScrollBarSubLine:
        return span(0, arrow);
      case SC_ScrollBarAddLine:
        return span(length - arrow, arrow);
      case SC_ScrollBarSubPage:
        return span(arrow, start - arrow);
      case SC_ScrollBarAddPage:
        return span(start + thumb, length - arrow - start - thumb);
      case SC_ScrollBarSlider:
        return span(start, thumb);
      case SC_ScrollBarGroove:
        return span(arrow, track);
      default:
        return {};
    }
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!Skinned() || control != CC_ScrollBar || slider == nullptr) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    const Style& s = *bar_.style_;
    const bool vertical = slider->orientation == Qt::Vertical;
    // The result indexes the look arrays: 0 normal, 1 active, 2 active and pressed, 3 disabled.
    // Disabled is tested first and so overrides the others.
    const auto state_of = [&](SubControl sub) {
      if (!(slider->state & State_Enabled)) return 3;
      if (slider->activeSubControls & sub) return (slider->state & State_Sunken) ? 2 : 1;
      return 0;
    };
    const auto paint = [&](SubControl sub, const ui::Look& look) {
      PaintLook(*painter, subControlRect(control, option, sub, widget), look);
    };
    const int upper = state_of(SC_ScrollBarSubPage);
    const int lower = state_of(SC_ScrollBarAddPage);
    // In this mode the whole groove takes the upper look and the state of the upper page; the
    // lower looks are not used.
    if (s.through) {  // one track under the thumb
      paint(SC_ScrollBarGroove, (vertical ? s.vupper : s.hupper)[static_cast<size_t>(upper)]);
    } else {
      paint(SC_ScrollBarSubPage, (vertical ? s.vupper : s.hupper)[static_cast<size_t>(upper)]);
      paint(SC_ScrollBarAddPage, (vertical ? s.vlower : s.hlower)[static_cast<size_t>(lower)]);
    }
    // Painted after the track, because in the one-track mode the groove also covers the area under
    // the thumb.
    paint(SC_ScrollBarSlider,
          (vertical ? s.vthumb : s.hthumb)[static_cast<size_t>(state_of(SC_ScrollBarSlider))]);
    if (s.arrowsize > 0) {
      paint(SC_ScrollBarSubLine,
            (vertical ? s.up : s.left).look[static_cast<size_t>(state_of(SC_ScrollBarSubLine))]);
      paint(SC_ScrollBarAddLine,
            (vertical ? s.down : s.right).look[static_cast<size_t>(state_of(SC_ScrollBarAddLine))]);
    }
  }

  SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                   const QPoint& point, const QWidget* widget) const override {
    if (!Skinned() || control != CC_ScrollBar) {
      return QProxyStyle::hitTestComplexControl(control, option, point, widget);
    }
    // A page beside a thumb at the end of its travel has size 0 and contains no point, so it
    // cannot be hit.
    for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubLine, SC_ScrollBarAddLine,
                           SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
      if (subControlRect(control, option, sub, widget).contains(point)) return sub;
    }
    return SC_None;
  }

 private:
  ScrollBar& bar_;
};

// style_ is set before the painter is installed, since the painter follows that pointer as soon as
// Qt asks it for a metric.
ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent),
      style_(&Style::StyleDefault()),
      painter_(new Painter(*this)) {
  // setStyle does not take ownership, so the bar becomes the parent that deletes the painter.
  painter_->setParent(this);
  setStyle(painter_);
}

// The painter is a child and is deleted only in the QObject base destructor, after the members of
// this class are gone. Detaching it here keeps Qt from asking it about a bar that is half
// destroyed.
ScrollBar::~ScrollBar() { setStyle(nullptr); }

// The pointer is kept and the record is not copied, so the record must outlive the bar or be
// replaced first; null goes back to the default. The new barsize can change the size hint, so the
// layout is told as well as the painting.
void ScrollBar::SetStyle(const Style* style) {
  // A skin load re-reads the record in place: the same record may bring new sizes.
  style_ = style != nullptr ? style : &Style::StyleDefault();
  updateGeometry();
  update();
}

}  // namespace ctrls
