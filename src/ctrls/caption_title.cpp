/*
 * Dresses a label as a window caption by setting its text, a bold font and white ink, plus a glow
 * where the label supports one.
 */
#include "ctrls/caption_title.h"

#include <QFont>
#include <QLabel>
#include <QPalette>

namespace ctrls {

void SetCaptionTitle(QLabel& title, const QString& text, int pixel_size) {
  title.setText(text);
  QFont font(QStringLiteral("tahoma"));
  font.setPixelSize(pixel_size);
  font.setBold(true);
  title.setFont(font);
  QPalette ink = title.palette();
  ink.setColor(QPalette::WindowText, Qt::white);
  title.setPalette(ink);
}

void SetCaptionTitle(ShadowText& title, const QString& text, const CaptionTitleLook& look) {
  // The cast selects the plain-label overload, which does the shared part.
  SetCaptionTitle(static_cast<QLabel&>(title), text, look.pixel_size);
  title.glow_color = look.glow;
  title.glow_radius = look.glow.isValid() ? look.glow_radius : 0;
}

}  // namespace ctrls
