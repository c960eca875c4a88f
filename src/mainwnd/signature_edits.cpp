/*
 * Holds a plain-text editor to a length limit in three ways. Key presses that add text are refused
 * once the text is full, InsertText refuses a piece that does not fit whole, and any other change,
 * such as a paste, is cut back afterwards through the textChanged signal. All three measure with
 * the virtual GetTextLength, so a subclass changes the unit without touching this logic.
 */
#include "mainwnd/signature_edits.h"

#include "ctrls/length_limit.h"

#include <QKeyEvent>
#include <QTextCursor>

#include <algorithm>

namespace jwtalk {

SignatureEdits::SignatureEdits(QWidget* parent) : QPlainTextEdit(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true);
  connect(this, &QPlainTextEdit::textChanged, this, [this] { TruncateToMax(); });
}

// A text already in the editor stays as it is; a lower limit cuts it at its next change.
void SignatureEdits::SetMaxLength(int length) { max_length_ = length; }

int SignatureEdits::GetTextLength(const QString& text) const {
  return static_cast<int>(text.size());
}

std::string SignatureEdits::GetUtf8() const { return toPlainText().toStdString(); }

void SignatureEdits::SetUtf8(const std::string& text) {
  setPlainText(QString::fromStdString(text));
}

std::string SignatureEdits::GetTrimmedText() {
  trimmed_ = ctrls::TrimWhiteSpace(GetUtf8());
  return trimmed_;
}

void SignatureEdits::InsertText(const QString& text) {
  if (max_length_ >= 0 && GetTextLength() + GetTextLength(text) > max_length_) {
    return;
  }
  QTextCursor cursor = textCursor();
  cursor.insertText(text);  // in place of the selection; the caret stands after the text
  setTextCursor(cursor);
}

void SignatureEdits::TruncateToMax() {
  if (truncating_ || max_length_ < 0 || GetTextLength() <= max_length_) {
    return;
  }
  // setPlainText below emits textChanged, which calls this method again; the flag ends that nested
  // call at once.
  truncating_ = true;
  const int caret = textCursor().position();
  const QString text = toPlainText();
  // The longest head within the limit; the measure grows with the head, so halving finds it.
  int low = 0;
  int high = static_cast<int>(text.size());
  while (low < high) {
    // Rounding up keeps the loop moving: with low 3 and high 4 it tries 4, while rounding down
    // would try 3 forever.
    const int middle = (low + high + 1) / 2;
    if (GetTextLength(text.left(middle)) <= max_length_) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  const QString kept = ctrls::CutToUnits(text, low);
  setPlainText(kept);
  QTextCursor cursor = textCursor();
  // setPlainText moved the caret to the start; it goes back to its place, or to the end if that
  // place was cut off.
  cursor.setPosition(std::min(caret, static_cast<int>(kept.size())));
  setTextCursor(cursor);
  truncating_ = false;
}

void SignatureEdits::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (WhenEnter) WhenEnter();
      return;
    case Qt::Key_Escape:
      if (WhenEscape) WhenEscape();
      return;
    default:
      break;
  }
  if (max_length_ >= 0 && GetTextLength() >= max_length_ && !ctrls::KeyAddsNoText(*event)) {
    event->accept();  // it would add text
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

}  // namespace jwtalk
