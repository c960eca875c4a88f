/*
 * Switches one control between label and edit field, with the read-only flag telling the two
 * apart. A left click or an arriving focus starts editing through BeginEdit, which saves the text;
 * Enter, Escape and a lost focus go through EndEdit, which commits or restores it. The placeholder
 * is real text in the field, so placeholder_shown_ has to record that it is not the user's topic.
 */
#include "chat/signature_edit.h"

#include <QKeyEvent>
#include <QPainter>

namespace jwtalk {

SignatureEdit::SignatureEdit(QWidget* parent) : MixedLabel<ctrls::EditString>(parent) {
  SetTransparentLabel(true);
  SetEditable(false);
}

void SignatureEdit::SetEditable(bool editable) {
  setReadOnly(!editable);
  setCursor(editable ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void SignatureEdit::SetPlaceholder(const QString& text) {
  placeholder_ = text;
  if (placeholder_shown_ && !IsEditing()) ShowPlaceholder();
}

void SignatureEdit::ShowPlaceholder() {
  placeholder_shown_ = true;
  setText(placeholder_);
  Relayout();
}

void SignatureEdit::SetStatusText(const QString& text) {
  QString line = text;
  line.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
  if (line.isEmpty()) {
    ShowPlaceholder();
    return;
  }
  placeholder_shown_ = false;
  setText(line);
  Relayout();
}

void SignatureEdit::BeginEdit(bool take_focus) {
  if (IsEditing()) return;
  SetEditable(true);
  if (placeholder_shown_) {
    placeholder_shown_ = false;
    clear();
  }
  // Saved after the placeholder is cleared, so that a cancel restores an empty text and EndEdit
  // then shows the placeholder again.
  remembered_ = text();
  // The focus-in event that this raises calls BeginEdit again, which returns at once because the
  // field is editable by now.
  if (take_focus && !hasFocus()) setFocus(Qt::MouseFocusReason);
  if (WhenBeginEdit) WhenBeginEdit(text().toStdString());
  update();
}

void SignatureEdit::EndEdit(bool cancel) {
  if (!IsEditing() || ending_) return;
  ending_ = true;
  SetEditable(false);
  if (cancel) {
    setText(remembered_);
  } else if (WhenCommit) {
    WhenCommit(text().toStdString());
  }
  // Comes after the commit, so that the callback gets an empty string for an emptied field and not
  // the placeholder.
  if (text().isEmpty()) ShowPlaceholder();
  if (hasFocus()) focusNextPrevChild(true);
  ending_ = false;
  Relayout();
  update();
}

void SignatureEdit::mousePressEvent(QMouseEvent* event) {
  if (isEnabled() && event->button() == Qt::LeftButton) BeginEdit(true);
  MixedLabel::mousePressEvent(event);
}

void SignatureEdit::keyPressEvent(QKeyEvent* event) {
  if (IsEditing()) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      EndEdit(false);
      event->accept();
      return;
    }
    if (event->key() == Qt::Key_Escape) {
      EndEdit(true);
      event->accept();  // the window's Escape must not close it while the topic is edited
      return;
    }
  }
  MixedLabel::keyPressEvent(event);
  if (event->isAccepted()) Relayout();
}

void SignatureEdit::focusInEvent(QFocusEvent* event) {
  MixedLabel::focusInEvent(event);
  if (isEnabled()) BeginEdit(false);
  Relayout();
}

void SignatureEdit::focusOutEvent(QFocusEvent* event) {
  MixedLabel::focusOutEvent(event);  // relayouts
  EndEdit(false);
}

void SignatureEdit::paintEvent(QPaintEvent* event) {
  if (IsEditing()) {
    QPainter(this).fillRect(rect(), Qt::white);
  }
  MixedLabel::paintEvent(event);
}

}  // namespace jwtalk
