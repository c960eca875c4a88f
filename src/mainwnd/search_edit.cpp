/*
 * Keeps the search query in step with the text, and the prompt in step with the focus. The query
 * is rebuilt in the first slot on textChanged, so slots connected later read the new one.
 */
#include "mainwnd/search_edit.h"

#include "appdata/translation_catalogue.h"

#include <QMouseEvent>
#include <QPalette>

#include <algorithm>

namespace jwtalk {

SearchEdit::SearchEdit(QWidget* parent) : QLineEdit(parent) {
  SetPrompt(false);
  // Connected first: a slot that searches at once finds the query of the new text.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Nothing is trimmed: " ann" keeps its leading blank in the query, while three blanks alone
    // give "".
    query_ = IsBlankText(text) ? std::string() : text.toStdString();
  });
}

bool SearchEdit::IsBlankText(const QString& text) {
  // all_of is true for an empty range, so the empty text counts as blank.
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QChar(u' '); });
}

void SearchEdit::SetPrompt(bool focused) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::PlaceholderText,
                   focused ? QColor(128, 128, 0) : QColor(222, 222, 222));
  setPalette(palette);
  setPlaceholderText(
      focused ? QString() : QString::fromStdString(appdata::Translate("Searching friends...")));
}

void SearchEdit::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  // Asked after the base class has finished the selection, so a drag that marked text is no click.
  if (event->button() == Qt::LeftButton && !hasSelectedText() && WhenClick) {
    WhenClick();
  }
}

void SearchEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton && WhenDoubleClick) {
    WhenDoubleClick();
  }
}

void SearchEdit::focusInEvent(QFocusEvent* event) {
  SetPrompt(true);
  QLineEdit::focusInEvent(event);
}

void SearchEdit::focusOutEvent(QFocusEvent* event) {
  SetPrompt(false);
  QLineEdit::focusOutEvent(event);
}

}  // namespace jwtalk
