/*
 * Paints the picture on the viewport first, then lets the base class draw the text over it.
 */
#include "chat/rich_text_back_image.h"

#include "appdata/image_lists.h"

#include <QPainter>

namespace jwtalk {

RichTextCtrlBackImage::RichTextCtrlBackImage(QWidget* parent) : ui::RichTextView(parent) {
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(false);
}

void RichTextCtrlBackImage::paintEvent(QPaintEvent* event) {
  {
    // Must end with this block: a widget allows one active painter at a time.
    QPainter painter(viewport());
    painter.drawImage(0, 0, appdata::ClipSrceen().Get("textback"));
  }
  ui::RichTextView::paintEvent(event);
}

}  // namespace jwtalk
