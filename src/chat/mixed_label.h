#pragma once

#include "chat/mixed_text.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace jwtalk {

// A one-line edit field E (a QLineEdit) that looks like a label while it has no focus: its
// text as mixed text (emoticon codes as their pictures) in the field's ink, on its paper (none
// with the transparent-label flag), cut at the maximum width. The owner sets the maximum width and
// calls Relayout; the width follows the text. UI thread.
template <class E>
class MixedLabel : public E {
 public:
  using E::E;

  void SetMaxWidth(int width) { max_width_ = width; }
  [[nodiscard]] int max_width() const { return max_width_; }
  void SetTransparentLabel(bool on) {
    transparent_label_ = on;
    this->update();
  }
  [[nodiscard]] bool transparent_label() const { return transparent_label_; }
  [[nodiscard]] const MixedText& mixed_text() const { return mixed_; }

  // The widths of the field around its text: frame, margins and text margins.
  [[nodiscard]] int FrameWidths() const {
    const QMargins contents = this->contentsMargins();
    const QMargins text = this->textMargins();
    return contents.left() + contents.right() + text.left() + text.right() + 2 * EdgeWidth();
  }

  // Scrolls the field back to its start and sizes it to its text (4 pixels more than the text
  // and the frames), at most the maximum width; the left edge stays. Without the focus the text
  // is measured as mixed text.
  void Relayout() {
    const int cursor = this->cursorPosition();
    this->setCursorPosition(0);       // the field scrolls back to its start
    this->setCursorPosition(cursor);  // and then keeps its cursor in view
    int text_width = 0;
    if (this->hasFocus()) {
      text_width = QFontMetrics(this->font()).horizontalAdvance(this->text());
    } else {
      mixed_.font = this->font();
      mixed_.SetText(this->text().toStdString(), /*keep_line_breaks=*/false);
      text_width = mixed_.GetSize().width();
    }
    const int width = std::min(text_width + FrameWidths() + 4, max_width_);
    if (width != this->width()) {
      this->setGeometry(this->x(), this->y(), width, this->height());
    }
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (this->hasFocus()) {
      E::paintEvent(event);
      return;
    }
    QPainter painter(this);
    const QPalette& palette = this->palette();
    const bool enabled = this->isEnabled();
    const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
    if (!transparent_label_) {
      // The paper of an editable field; read-only or disabled ones take the disabled paper.
      const bool editable = enabled && !this->isReadOnly();
      painter.fillRect(this->rect(), palette.color(editable ? QPalette::Active : QPalette::Disabled,
                                                   QPalette::Base));
    }
    const QRect label(0, 0, std::min(max_width_, this->width()), this->height());
    painter.setClipRect(label);
    // Where the field would put its text, so that the switch of looks does not move it.
    const int left =
        this->contentsMargins().left() + this->textMargins().left() + EdgeWidth() + kTextInset;
    mixed_.font = this->font();
    mixed_.ink = palette.color(group, QPalette::Text);
    mixed_.SetText(this->text().toStdString(), /*keep_line_breaks=*/false);
    mixed_.Paint(painter, label.adjusted(left, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter);
  }

  void focusInEvent(QFocusEvent* event) override {
    E::focusInEvent(event);
    // The owner may size the field for editing.
    if (QWidget* top = this->window()) top->updateGeometry();
    if (QWidget* parent = this->parentWidget()) parent->updateGeometry();
  }

  void focusOutEvent(QFocusEvent* event) override {
    E::focusOutEvent(event);
    Relayout();
  }

 private:
  static constexpr int kTextInset = 2;  // the line edit's own margin before its text

  // The style's frame on one side, 0 without a frame.
  [[nodiscard]] int EdgeWidth() const {
    if (!this->hasFrame()) return 0;
    QStyleOptionFrame option;
    option.initFrom(this);
    return this->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  }

  MixedText mixed_;
  int max_width_ = 0;
  bool transparent_label_ = false;
};

}  // namespace jwtalk
