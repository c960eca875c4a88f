#pragma once

#include <QTextFormat>

namespace ui {

// Properties the QTF reader puts on the document beside Qt's own, for the view and for
// callers that inspect a read document.
enum QtfProperty : int {
  kQtfRulerHeight = QTextFormat::UserProperty + 0x5100,  // block: ruler above, pixels
  kQtfRulerColor,                                        // block: its colour
  kQtfRulerStyle,                                        // block: 0 solid, 1 dotted, 2 dashed
  kQtfLabel,                                             // block: paragraph label (QString)
  kRichObjectHolder,                                     // char: the object (RichObjectHolder)
  kRichObjectId,  // char: a number of its own per object (int), so that Qt's format hash
                  // tells objects apart (it hashes every custom property type alike)
};

// The object type of every embedded object in a read document.
inline constexpr int kRichObjectTextFormat = QTextFormat::UserObject + 0x51;

}  // namespace ui
