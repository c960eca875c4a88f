/*
 * A line edit that takes its colours, margins and edge from a skin style, with a subclass that
 * marks its content invalid as it changes. Setting a style or a flag recomputes the palette in one
 * place, while the edge is chosen at paint time from the enabled, focus and hover state. Text
 * changes drive both the optional automatic width and the validity mark.
 */
#include "ctrls/edit_field.h"

#include "ctrls/look_painter.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace ctrls {
namespace {

bool Skinned(const skin::EditFieldStyle& style) {
  return std::any_of(style.edge.begin(), style.edge.end(),
                     [](const ui::Look& look) { return !look.IsNull(); });
}

}  // namespace

EditField::EditField(QWidget* parent) : QLineEdit(parent), style_(&Style::StyleDefault()) {
  connect(this, &QLineEdit::textChanged, this, [this] { FitToText(); });
}

void EditField::SetStyle(const Style* style) {
  // The style is kept by pointer, so it must outlive the field or be replaced first.
  style_ = style != nullptr ? style : &Style::StyleDefault();
  // The skinned edge is painted here, inside the margins of the normal look.
  setFrame(!Skinned(*style_));
  // The margins come from the normal edge for every state, so the text does not shift on hover or
  // focus.
  const QMargins margins = Skinned(*style_) ? LookMargins(style_->edge[0]) : QMargins();
  setTextMargins(margins);
  ApplyColors();
  updateGeometry();
  update();
}

void EditField::ApplyColors() {
  QPalette palette = this->palette();
  const auto set = [&](QPalette::ColorGroup group, QPalette::ColorRole role, const QColor& color) {
    // A colour the style leaves unset does not touch the palette, so the role keeps the colour it
    // had.
    if (color.isValid()) palette.setColor(group, role, color);
  };
  // No background wins over the invalid mark, and the mark shows only if the style has a colour
  // for it.
  const QColor paper = no_background_                               ? QColor(Qt::transparent)
                       : invalid_ && style_->invalid.isValid() ? style_->invalid
                                                               : style_->paper;
  set(QPalette::Active, QPalette::Base, paper);
  set(QPalette::Inactive, QPalette::Base, paper);
  set(QPalette::Disabled, QPalette::Base, no_background_ ? paper : style_->disabled);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    set(group, QPalette::Text, style_->text);
    set(group, QPalette::Highlight, style_->selected);
    set(group, QPalette::HighlightedText, style_->selectedtext);
  }
  set(QPalette::Disabled, QPalette::Text, style_->textdisabled);
  setPalette(palette);
}

void EditField::MarkInvalid(bool invalid) {
  if (invalid_ == invalid) return;
  invalid_ = invalid;
  ApplyColors();
  update();
}

void EditField::NoBackground(bool on) {
  no_background_ = on;
  ApplyColors();
  update();
}

void EditField::AutoSize(int max_width) {
  auto_size_ = max_width;
  FitToText();
}

void EditField::FitToText() {
  if (auto_size_ <= 0) return;
  const QMargins margins = textMargins();
  // Two average characters are added as slack: a text 50 wide with margins of 3 and 3 and an
  // average of 7 wants 70, and a limit of 60 cuts that to 60.
  const int wanted = fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() +
                     fontMetrics().averageCharWidth() * 2;
  setFixedWidth(std::min(auto_size_, wanted));
}

int EditField::EdgeState() const {
  // The order sets the priority: disabled beats focus, and focus beats the mouse.
  if (!isEnabled()) return 3;
  if (hasFocus()) return 2;
  return hovered_ ? 1 : 0;
}

void EditField::paintEvent(QPaintEvent* event) {
  // The editor fills its paper and draws the text; the skinned edge goes over its border.
  QLineEdit::paintEvent(event);
  if (Skinned(*style_)) {
    QPainter painter(this);
    const ui::Look& edge = style_->edge[static_cast<size_t>(style_->activeedge ? EdgeState() : 0)];
    PaintLookEdge(painter, rect(), edge);
  }
}

void EditField::mousePressEvent(QMouseEvent* event) {
  const bool had_focus = hasFocus();
  QLineEdit::mousePressEvent(event);
  if (click_select_ && !had_focus) {
    QTimer::singleShot(0, this, [this] { selectAll(); });
  }
}

void EditField::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  if (init_caps_ && typed.size() == 1 && typed[0].isLetter()) {
    const int at = cursorPosition();
    // A single letter typed at the start or after a space goes in as a capital, so typing "red
    // box" gives "Red Box"; other keys take the normal path.
    if (at == 0 || text()[at - 1].isSpace()) {
      insert(typed.toUpper());
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void EditField::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  // Hovering may select another edge look, which shows only after a repaint.
  update();
  QLineEdit::enterEvent(event);
}

void EditField::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QLineEdit::leaveEvent(event);
}

EditString::EditString(QWidget* parent) : EditField(parent) {
  connect(this, &QLineEdit::textChanged, this, [this] { MarkInvalid(!IsValid()); });
}

void EditString::MaxLen(int length) {
  // The lower of the two limits holds: the field's character limit and the value's length.
  setMaxLength(length > 0 ? std::min(length, maxLength()) : maxLength());
}

void EditString::NotNull(bool on) {
  not_null_ = on;
  // The rule changed without a text change, so the mark is brought up to date here.
  MarkInvalid(!IsValid());
}

}  // namespace ctrls
