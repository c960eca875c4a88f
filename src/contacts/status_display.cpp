/*
 * Converts an HTML status fragment to QTF, wraps it in the status line's font and colour and shows
 * it in a bare, transparent view. SetHtml keeps the last fragment that converted, so that
 * SetShownWidth can render it again when the cut-off width changes.
 */
#include "contacts/status_display.h"

#include "social/qtf_escape.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <cmath>
#include <sstream>

namespace contacts {

void MakeStatusView(ui::RichTextView& view) {
  view.setFrameShape(QFrame::NoFrame);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setAttribute(Qt::WA_TranslucentBackground);
  view.viewport()->setAutoFillBackground(false);
  view.setStyleSheet(QStringLiteral("background: transparent"));
  view.setReadOnly(true);
  view.setFocusPolicy(Qt::NoFocus);
  view.document()->setDocumentMargin(0);
}

StatusDisplay::StatusDisplay(QWidget* parent) : ui::RichTextView(parent) {
  MakeStatusView(*this);
  setLineWrapMode(QTextEdit::NoWrap);
}

bool StatusDisplay::SetHtml(const std::string& html) {
  std::ostringstream converted;
  if (!jwtalk::QtfEscape().HtmlToQtf(html.data(), html.size(), converted)) {
    return false;
  }
  std::string qtf = converted.str();
  DecorateQtf(qtf);
  SetQtf(qtf);
  // Set again after the new content, since a margin would count in GetTextSize.
  document()->setDocumentMargin(0);
  html_ = html;
  return true;
}

void StatusDisplay::SetShownWidth(int width) {
  // An invalid size stands for no cut-off. Otherwise the height is left open, so the width alone
  // limits the text.
  const QSize room = width > 0 ? QSize(width, QWIDGETSIZE_MAX) : QSize();
  if (room == elide_room()) {
    return;
  }
  SetElideRoom(room);
  SetHtml(html_);  // it converted before
}

QSize StatusDisplay::GetTextSize() const {
  QTextDocument* doc = document();
  // Rounded up, so a text 80.2 wide gets 81 pixels and loses no edge.
  const int width = int(std::ceil(doc->idealWidth()));
  return {width, int(std::ceil(doc->size().height()))};
}

void StatusDisplay::DecorateQtf(std::string& qtf) const { qtf = "[+78G;b84 " + qtf + "]"; }

}  // namespace contacts
