#include "contacts/status_display.h"

#include "social/qtf_escape.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <cmath>
#include <sstream>

namespace contacts {

StatusDisplay::StatusDisplay(QWidget* parent) : ui::RichTextView(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("background: transparent"));
  setReadOnly(true);
  setFocusPolicy(Qt::NoFocus);
  setLineWrapMode(QTextEdit::NoWrap);
  document()->setDocumentMargin(0);
}

bool StatusDisplay::SetHtml(const std::string& html) {
  std::ostringstream converted;
  if (!jwtalk::QtfEscape().HtmlToQtf(html.data(), html.size(), converted)) {
    return false;
  }
  std::string qtf = converted.str();
  DecorateQtf(qtf);
  SetQtf(qtf);
  document()->setDocumentMargin(0);
  return true;
}

QSize StatusDisplay::GetTextSize() const {
  QTextDocument* doc = document();
  const int width = int(std::ceil(doc->idealWidth()));
  return {width, int(std::ceil(doc->size().height()))};
}

void StatusDisplay::DecorateQtf(std::string& qtf) const { qtf = "[+78G;b84 " + qtf + "]"; }

}  // namespace contacts
