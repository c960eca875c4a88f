/*
 * Turns the status into QTF, lays it out and paints it over a cached glow. SetStatus and focus
 * changes lead to Show, which builds the text for the current room and ends in Reflow; that drops
 * the glow and fits the height. A resize comes back to Show only when the room for the text has
 * changed. glow_ is cleared wherever layout or size changes and is made again at the next paint.
 */
#include "mainwnd/signature_display.h"

#include "base/image_routines.h"
#include "contacts/status_display.h"
#include "ctrls/async_image.h"
#include "social/qtf_escape.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

#include <cstdio>
#include <sstream>

namespace jwtalk {

SignatureDisplay::SignatureDisplay(QWidget* parent)
    : ctrls::FocusCallbacksCtrl<ui::RichTextView>(parent) {
  contacts::MakeStatusView(*this);  // focus only when given
  // Covers layouts that do not come through Reflow, which would otherwise leave an outdated glow
  // and height.
  WhenLayout = [this] {
    glow_ = QImage();
    FitHeight();
  };
}

void SignatureDisplay::SetStatus(const std::string& plain, const std::string& rich) {
  plain_ = plain;
  rich_ = rich;
  Show(hasFocus());
}

void SignatureDisplay::Show(bool plain) {
  std::string qtf;
  if (plain) {
    qtf = QtfEscape().Escape(plain_);
  } else {
    std::ostringstream converted;
    // When the conversion fails, qtf stays empty and the view shows no text, rather than
    // half-converted markup.
    if (QtfEscape().HtmlToQtf(rich_.data(), rich_.size(), converted)) {
      qtf = converted.str();
    }
  }
  DecorateQtf(qtf);
  SetZoom(ui::StdScreenZoom());
  // resizeEvent later compares this room with the current one to decide whether the text must be
  // cut again.
  SetElideRoom(ShownRoom());
  SetQtf(qtf);
  // Qt's default document margin would inset the text and add to the measured height.
  document()->setDocumentMargin(0);
  // The image controls carry no meta-object of their own, so they are told apart by type.
  for (QWidget* child : findChildren<QWidget*>()) {
    if (auto* image = dynamic_cast<ctrls::AsyncImageCtrl*>(child)) image->StartDownload();
  }
  Reflow();
}

void SignatureDisplay::Reflow() {
  Relayout();
  glow_ = QImage();
  FitHeight();
  viewport()->update();
}

// The status line's font size and paragraph spacing, in the text colour.
void SignatureDisplay::DecorateQtf(std::string& qtf) const {
  char colour[32];
  // The longest result, "@(255.255.255) ", is 15 characters, well within the buffer.
  std::snprintf(colour, sizeof(colour), "@(%d.%d.%d) ", text_color_.red(), text_color_.green(),
                text_color_.blue());
  // The closing bracket ends the formatting group, so "hi" in black becomes "[+78G;b42@(0.0.0)
  // hi]".
  qtf = "[+78G;b42" + std::string(colour) + qtf + "]";
}

void SignatureDisplay::FitHeight() {
  // Before the view has a width, 100 stands in for it. The view's own height plays no part in
  // ShownRoom, so this resize alone does not cause the text to be cut anew.
  const int height = GetHeight(width() > 0 ? width() : 100) + 2 * frameWidth();
  if (height != this->height()) {
    resize(width(), height);
  }
}

void SignatureDisplay::focusInEvent(QFocusEvent* event) {
  FocusCallbacksCtrl::focusInEvent(event);
  Show(true);
}

void SignatureDisplay::focusOutEvent(QFocusEvent* event) {
  FocusCallbacksCtrl::focusOutEvent(event);
  Show(false);
}

void SignatureDisplay::mousePressEvent(QMouseEvent* event) {
  FocusCallbacksCtrl::mousePressEvent(event);
  if (event->button() == Qt::LeftButton && WhenClick) {
    WhenClick();
  }
}

void SignatureDisplay::resizeEvent(QResizeEvent* event) {
  FocusCallbacksCtrl::resizeEvent(event);
  glow_ = QImage();
  if (ShownRoom() != elide_room()) {
    Show(hasFocus());  // the text was cut for another room
  }
}

QSize SignatureDisplay::ShownRoom() const {
  const int inside = width() - 2 * frameWidth();
  const QWidget* parent = parentWidget();
  if (inside <= 0 || parent == nullptr) {
    return {};
  }
  // A frameless view 200 wide at y 5 in a parent 40 high has a room of 200 by 35.
  return {inside, parent->height() - y() - frameWidth()};
}

void SignatureDisplay::paintEvent(QPaintEvent* event) {
  if (glow_width > 0 && glow_color.isValid()) {
    if (glow_.isNull()) {
      glow_ =
          jwbase::MakeGlowImage([this](QPainter& p) { document()->drawContents(&p); },
                                viewport()->width(), viewport()->height(), glow_color, glow_width);
    }
    // Drawn before the base class paints, so the text lies on top. The temporary painter ends with
    // this statement, as the viewport can have only one active painter at a time.
    QPainter(viewport()).drawImage(0, 0, glow_);
  }
  FocusCallbacksCtrl::paintEvent(event);
}

}  // namespace jwtalk
