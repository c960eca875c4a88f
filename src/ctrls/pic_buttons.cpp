/*
 * Paints picture buttons, some of which fade between looks. In AnimatePicButton the mouse events
 * choose state_, Fade starts the shared animator, OnStep turns its progress into the percentage
 * fade_, and OnFinish settles on a still look. paintEvent reads only those results: a still state
 * paints one look, a fading one mixes two rendered looks through BlendImages, which
 * AnimateIconButton also uses for its icons. ImageButton and AutoWidthImageButton have no fade and
 * lay out text between two optional pictures.
 */
#include "ctrls/pic_buttons.h"

#include "base/image_routines.h"
#include "ctrls/look_painter.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace ctrls {
namespace {

}  // namespace

QImage AnimatePicButton::LookImage(int visual_state) const {
  QImage image(size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  PaintStateLook(painter, rect(), visual_state);
  return image;
}

// Mixes raw bytes, which works because both images are premultiplied: a transparent pixel adds no
// colour of its own. With a = 200, b = 100 and 75 / 100 the result is 200 - 75 = 125. num must lie
// between 0 and den, or the result can leave the byte range and wrap in the cast. A `to` of
// another size is stretched without keeping its proportions.
QImage BlendImages(const QImage& from_in, const QImage& to_in, int num, int den) {
  const QImage from = from_in.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage to = to_in.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (to.size() != from.size()) {
    to = to.scaled(from.size());
  }
  QImage out(from.size(), QImage::Format_ARGB32_Premultiplied);
  if (den == 0) {
    den = 1;
  }
  for (int y = 0; y < from.height(); ++y) {
    const auto* a = reinterpret_cast<const uint8_t*>(from.constScanLine(y));
    const auto* b = reinterpret_cast<const uint8_t*>(to.constScanLine(y));
    auto* o = reinterpret_cast<uint8_t*>(out.scanLine(y));
    for (int i = 0; i < from.width() * 4; ++i) {
      o[i] = static_cast<uint8_t>(a[i] + (b[i] - a[i]) * num / den);
    }
  }
  return out;
}

AnimatePicButton::AnimatePicButton(QWidget* parent) : Button(parent) {
  animator_ = new Animator(this);
  animator_->SetParams(50, 3);
  // The same animator serves each fade, so it has to outlive the end of a run.
  animator_->SetAutoDelete(false);
  animator_->WhenStep = [this](QWidget*, int step, int steps) { OnStep(step, steps); };
  animator_->WhenFinish = [this] { OnFinish(); };
}

void AnimatePicButton::Fade(int state) {
  state_ = state;
  if (animator_) {
    animator_->Start();
  }
}

void AnimatePicButton::OnStep(int step, int steps) {
  // For 3 steps, step values 0, 1 and 2 give 25, 50 and 75; the full target look comes from the
  // still state set in OnFinish.
  fade_ = (step + 1) * 100 / (steps + 1);
  update();
}

void AnimatePicButton::OnFinish() {
  if (state_ == kToHot || state_ == kPressedToHot) {
    state_ = kHotStill;
  } else if (state_ == kToNormal) {
    state_ = kStill;
  }
  update();
}

void AnimatePicButton::enterEvent(QEnterEvent* event) {
  Button::enterEvent(event);
  // While the left button is held the pressed look stays, whether the mouse enters or leaves; the
  // release picks the next fade.
  if (state_ != kPressedStill) Fade(kToHot);
}

void AnimatePicButton::leaveEvent(QEvent* event) {
  Button::leaveEvent(event);
  if (state_ != kPressedStill) Fade(kToNormal);
}

void AnimatePicButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    Button::mousePressEvent(event);
    return;
  }
  if (animator_) animator_->Stop(false);
  // Assigned after the stop, so the pressed state stands even if stopping were to run OnFinish.
  state_ = kPressedStill;
  Button::mousePressEvent(event);
}

void AnimatePicButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || state_ != kPressedStill) {
    Button::mouseReleaseEvent(event);
    return;
  }
  if (animator_) animator_->Stop(false);
  // This path does not call the base release handler, so the down flag is cleared here and the
  // click is raised by hand below. A release outside the button fades to normal without a click.
  setDown(false);
  if (!rect().contains(event->position().toPoint())) {
    Fade(kToNormal);
    return;
  }
  Fade(kPressedToHot);
  // Last on purpose: the click may run a handler that hides the button or closes its window, and
  // no member is touched after it.
  click();
}

void AnimatePicButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  switch (state_) {
    case kStill: PaintStateLook(painter, r, kNormal); break;
    case kHotStill: PaintStateLook(painter, r, kHot); break;
    case kPressedStill: PaintStateLook(painter, r, kPressed); break;
    default: {
      // Indexed by state_ 1 to 3, with slot 0 a filler; a new fading state needs an entry in both
      // tables.
      static constexpr int kFrom[] = {0, kNormal, kHot, kPressed};
      static constexpr int kTo[] = {0, kHot, kNormal, kHot};
      painter.drawImage(0, 0, BlendImages(LookImage(kFrom[state_]), LookImage(kTo[state_]),
                                          fade_, 100));
    }
  }
  const int visual = GetVisualState();
  if (visual == kDisabled) {
    PaintStateLook(painter, r, kDisabled);
  }
  const QRect label = r.adjusted(label_insets.x(), label_insets.y(), -label_insets.x(),
                                 -label_insets.y());
  if (glow) {
    const QImage halo = jwbase::MakeGlowImage(
        [&](QPainter& p) { PaintLabel(p, label, visual); }, width(), height(), glow_color, 2);
    painter.drawImage(glow_offset, halo);
  }
  PaintLabel(painter, label, visual);
  PaintOver(painter);
  if (!no_focus_rect) {
    PaintFocus(painter);
  }
}

void AnimateIconButton::PaintOver(QPainter& painter) {
  QPoint at = icon_pos;
  if (GetVisualState() == kDisabled) {
    painter.drawImage(at, icon_disabled);
    return;
  }
  if (isDown()) {
    at += button_style().pressoffset;
  }
  // A total of zero or less has no blend to show: icon A, rather than a division by it.
  if (!icon_b.isNull() && blend_total > 0 && !icon_a.isNull()) {
    // The clamp keeps the ratio within what BlendImages accepts: position 12 of 10 shows plain
    // icon B.
    painter.drawImage(at, BlendImages(icon_a, icon_b, std::clamp(blend_position, 0, blend_total),
                                      blend_total));
  } else {
    painter.drawImage(at, icon_a);
  }
}

void ImageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Style& s = button_style();
  const int state = GetVisualState();
  PaintLook(painter, rect(), s.look[state]);
  QRect r = rect().adjusted(3, 3, -3, -3);
  if (state == kPressed) {
    r.translate(s.pressoffset);
  }
  int x = r.left();
  if (!left_image.isNull()) {
    painter.drawImage(x, r.top() + (r.height() - left_image.height()) / 2, left_image);
    x += left_image.width();
  }
  if (!right_image.isNull()) {
    painter.drawImage(r.right() + 1 - right_image.width(),
                      r.top() + (r.height() - right_image.height()) / 2, right_image);
  }
  painter.setPen(ink_from_style ? InkOf(state) : palette().color(QPalette::ButtonText));
  painter.setFont(font());
  // A null image has width 0, so one formula covers both cases. In a 100-pixel button r runs from
  // 3 to 96; a 20-pixel left and a 16-pixel right image leave the text 58 pixels, from 23 to 80.
  painter.drawText(QRect(x, r.top(), r.right() - x + 1 - right_image.width(), r.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
  PaintFocus(painter);
}

int AutoWidthImageButton::GetAutoWidth() const {
  QString plain = text();
  plain.remove(QLatin1Char('&'));
  const QMargins frames = contentsMargins();
  return QFontMetrics(font()).horizontalAdvance(plain) + left_image.width() +
         right_image.width() + frames.left() + frames.right() + 8;
}

int AutoWidthImageButton::FitWidth() {
  if (max_width == 0) {
    return width();
  }
  // The upper limit is applied last and beats the minimum of 20: a max_width of 15 gives 15.
  const int w = std::min(std::max(GetAutoWidth(), 20), max_width);
  if (w != width()) {
    resize(w, height());
  }
  return w;
}

}  // namespace ctrls
