#pragma once

#include "ctrls/text_labels.h"

#include <QColor>
#include <QString>

class QLabel;

namespace ctrls {

// How a skinned window writes its name into its own caption band: bold "tahoma" in white ink,
// set off from the band's picture by a glow. Windows differ only in the size and the glow.
struct CaptionTitleLook {
  int pixel_size = 12;
  QColor glow = Qt::black;  // no glow when not valid
  int glow_radius = 2;
};

// Gives `title` its text, font, ink and glow. UI thread.
void SetCaptionTitle(ShadowText& title, const QString& text, const CaptionTitleLook& look = {});
// The same for a caption title that is a plain static text (no glow).
void SetCaptionTitle(QLabel& title, const QString& text, int pixel_size);

}  // namespace ctrls
