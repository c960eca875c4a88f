/*
 * Implements a colour chooser of three sliders and a prompt strip with two interchangeable button
 * pairs. The sliders share one Model: a colour set from outside is converted to its components
 * there and pushed to each panel through WhenHsi, while a drag writes one component back,
 * recomputes the colour and reports through WhenChange to the owner's WhenAction. The prompt strip
 * keeps both button pairs alive, shows one of them and sends the clicks of either to the same two
 * callbacks.
 */
#include "ctrls/color_slider.h"

#include "appdata/translation_catalogue.h"
#include "base/hsi_color.h"
#include "ctrls/look_painter.h"
#include "ctrls/skin_binder.h"

#include <QPainter>

#include <algorithm>

namespace ctrls {

Panel::Panel(QWidget* parent) : QWidget(parent) {}

void Panel::paintEvent(QPaintEvent*) {
  if (background.IsNull()) return;
  QPainter painter(this);
  PaintLook(painter, rect(), background);
}

void ColorSelectSlider::Model::Set(const QColor& c) {
  // After a slider move own_change is set, and the next call only clears it. An owner that answers
  // WhenAction by setting the same colour again thus cannot send the components through a
  // conversion that might shift the thumbs.
  if (c != color && !own_change) {
    color = c;
    const jwbase::Hsi hsi = jwbase::ColorToHsi(c);
    h = hsi.h;
    s = hsi.s;
    i = hsi.i;
    for (const auto& set : WhenHsi) set(h, s, i);
  }
  own_change = false;
}

ColorSelectSlider::SliderPanel::SliderPanel(Model& model, int component, QWidget* parent)
    : QWidget(parent), model_(model), component_(component) {
  // The callback captures this panel and is not taken out again, so the model must not call
  // WhenHsi once the panel is gone. ColorSelectSlider declares its model before the panels, so the
  // model is also there before they register.
  model_.WhenHsi.push_back([this](double h, double s, double i) { SetFromModel(h, s, i); });
}

int ColorSelectSlider::SliderPanel::ThumbWidth() const {
  return thumb_image.isNull() ? 10 : thumb_image.width();
}

// Maps 0..1 to the thumb's centre, keeping half a thumb and the margin free at both ends. With
// width 200, thumb 10 and margin 2, lead is 7 and 0.5 gives 7 + 186 * 0.5 = 100; ValueOf(100)
// returns 93 / 186 = 0.5.
int ColorSelectSlider::SliderPanel::PositionOf(double v) const {
  const int t = ThumbWidth();
  const int lead = t / 2 + margin_;
  return static_cast<int>(lead + (width() - 2 * lead) * v);
}

double ColorSelectSlider::SliderPanel::ValueOf(int x) const {
  const int t = ThumbWidth();
  const int span = width() - 2 * margin_ - t;
  // A panel too narrow for its thumb has no travel, and this also avoids dividing by zero.
  if (span <= 0) return 0;
  return std::clamp(static_cast<double>(x - t / 2 - margin_) / span, 0.0, 1.0);
}

void ColorSelectSlider::SliderPanel::SetFromModel(double h, double s, double i) {
  const double values[] = {h, s, i};
  thumb_ = PositionOf(values[component_]);
  update();
}

void ColorSelectSlider::SliderPanel::resizeEvent(QResizeEvent*) {
  // thumb_ is a pixel position, so a new width requires computing it again from the value.
  SetFromModel(model_.h, model_.s, model_.i);
}

void ColorSelectSlider::SliderPanel::UserMove(int x) {
  if (x == thumb_) return;
  // The raw mouse position is kept, even beyond the ends; ValueOf and the painting each clamp it.
  thumb_ = x;
  const double v = ValueOf(x);
  double* targets[] = {&model_.h, &model_.s, &model_.i};
  *targets[component_] = v;
  // The components stay in the model and are not derived back from the colour, so a hue survives
  // while the saturation is zero. The other two thumbs need no update, since their values did not
  // change.
  model_.color = jwbase::HsiToColor(model_.h, model_.s, model_.i);
  // Must be set before WhenChange runs, because the owner may call SetData from inside it.
  model_.own_change = true;
  update();
  if (model_.WhenChange) model_.WhenChange();
}

void ColorSelectSlider::SliderPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  // A press moves the thumb to the mouse at once, so a click on the track works without a drag.
  UserMove(event->position().toPoint().x());
}

void ColorSelectSlider::SliderPanel::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) UserMove(event->position().toPoint().x());
}

void ColorSelectSlider::SliderPanel::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void ColorSelectSlider::SliderPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QImage t = track;
  if (t.isNull()) {
    t = QImage(1, 10, QImage::Format_ARGB32_Premultiplied);
    t.fill(Qt::red);
  }
  QImage th = thumb_image;
  if (th.isNull()) {
    // The width of 10 matches the fallback in ThumbWidth, so the positions also fit when no image
    // is set.
    th = QImage(10, 18, QImage::Format_ARGB32_Premultiplied);
    th.fill(Qt::green);
  }
  painter.drawImage(QRect(0, (height() - t.height()) / 2, width(), t.height()), t);
  const int tw = th.width();
  // The inner max keeps the upper bound from falling below the lower one in a narrow panel, which
  // std::clamp does not allow. With width 200 and thumb 10, a drag to 250 is drawn centred at 193.
  const int x = std::clamp(thumb_, margin_ + tw / 2, std::max(margin_ + tw / 2, width() - tw / 2 - margin_));
  painter.drawImage(x - tw / 2, (height() - th.height()) / 2, th);
}

ColorSelectSlider::ColorSelectSlider(QWidget* parent)
    : QWidget(parent), h_(model_, 0, this), s_(model_, 1, this), v_(model_, 2, this) {
  model_.WhenChange = [this] {
    if (WhenAction) WhenAction();
  };
}

void ColorSelectSlider::SetData(const QColor& color) {
  model_.Set(color.isValid() ? color : QColor(Qt::black));
}

void ColorSelectSlider::SetImages(const QImage& hue, const QImage& saturation,
                                  const QImage& intensity, const QImage& thumb) {
  h_.track = hue;
  s_.track = saturation;
  v_.track = intensity;
  for (SliderPanel* panel : panels()) {
    panel->thumb_image = thumb;
    // A new thumb image may have another width, which moves the position for the same value.
    panel->SetFromModel(model_.h, model_.s, model_.i);
  }
}

void ColorSelectSlider::resizeEvent(QResizeEvent*) {
  // Integer division leaves up to two rows unused at the bottom: a height of 100 gives three
  // panels of 33.
  const int third = height() / 3;
  h_.setGeometry(0, 0, width(), third);
  s_.setGeometry(0, third, width(), third);
  v_.setGeometry(0, 2 * third, width(), third);
}

PromptCtrl::PromptCtrl(QWidget* parent)
    : Panel(parent),
      text_(this),
      image_(this),
      animated_ok_(this),
      animated_cancel_(this),
      ok_(this),
      cancel_(this) {
  text_.setTextFormat(Qt::PlainText);
  // Both pairs are wired once here, so SetButtons can switch between them without touching the
  // callbacks.
  for (Button* b : {static_cast<Button*>(&animated_ok_), static_cast<Button*>(&ok_)}) {
    b->WhenAction = [this] {
      if (WhenOk) WhenOk();
    };
  }
  for (Button* b : {static_cast<Button*>(&animated_cancel_), static_cast<Button*>(&cancel_)}) {
    b->WhenAction = [this] {
      if (WhenCancel) WhenCancel();
    };
  }
  SetButtons(std::string(), false);
}

void PromptCtrl::SetText(const QString& text, int left, int top, int right, int bottom) {
  text_.setText(text);
  // The arguments are edges, not a size: 10, 20, 110, 40 gives a label of 100 x 20.
  text_.setGeometry(left, top, right - left, bottom - top);
}

void PromptCtrl::SetImage(const QImage& image, int left, int top, int right, int bottom) {
  image_.setPixmap(QPixmap::fromImage(image));
  image_.setGeometry(left, top, right - left, bottom - top);
  image_.update();
}

// Only the chosen pair gets captions and skin. Captions and visibility are set anew on each call,
// so a caller that relabels or hides a button must do so afterwards.
void PromptCtrl::SetButtons(const std::string& skin_key, bool animated) {
  animated_ = animated;
  Button* ok = animated ? static_cast<Button*>(&animated_ok_) : &ok_;
  Button* cancel = animated ? static_cast<Button*>(&animated_cancel_) : &cancel_;
  ok->setText(QString::fromStdString(appdata::Translate("OK")));
  cancel->setText(QString::fromStdString(appdata::Translate("Cancel")));
  if (!skin_key.empty()) {
    ApplyButtonSkin(*ok, skin_key);
    ApplyButtonSkin(*cancel, skin_key);
  }
  animated_ok_.setVisible(animated);
  animated_cancel_.setVisible(animated);
  ok_.setVisible(!animated);
  cancel_.setVisible(!animated);
  PlaceButtons();
}

// The reference follows the pair in use, so fetch it again after SetButtons.
Button& PromptCtrl::ok_button() { return animated_ ? static_cast<Button&>(animated_ok_) : ok_; }

Button& PromptCtrl::cancel_button() {
  return animated_ ? static_cast<Button&>(animated_cancel_) : cancel_;
}

// The hidden pair is placed too. At width 300, OK spans 170 to 230 and Cancel 235 to 295.
void PromptCtrl::PlaceButtons() {
  // Right-aligned, 70 and 5 pixels from the right edge, 60 x 21, 3 from the top.
  for (Button* b : {static_cast<Button*>(&animated_ok_), static_cast<Button*>(&ok_)}) {
    b->setGeometry(width() - 70 - 60, 3, 60, 21);
  }
  for (Button* b : {static_cast<Button*>(&animated_cancel_), static_cast<Button*>(&cancel_)}) {
    b->setGeometry(width() - 5 - 60, 3, 60, 21);
  }
}

void PromptCtrl::resizeEvent(QResizeEvent*) { PlaceButtons(); }

}  // namespace ctrls
