#pragma once

#include "ui/zoom.h"

#include <memory>
#include <string>
#include <string_view>

class QTextDocument;

namespace ui {

// How a QTF text was read. The reader stops at the first error; the document then ends with
// the visible line "ERROR: <message>: <the next input>" and `error` holds the message.
struct QtfReadResult {
  bool ok = true;
  std::string error;
};

// Reads QTF (UTF-8) into `doc`, replacing its content, at the given zoom (pixels per dot).
// Objects become QTextObjectInterface objects of their registered types (rich_object.h), links
// anchors whose href is the target. UI thread (fonts).
QtfReadResult ParseQtf(std::string_view qtf, QTextDocument& doc, Zoom zoom = StdScreenZoom());
[[nodiscard]] std::unique_ptr<QTextDocument> ParseQtf(std::string_view qtf,
                                                      Zoom zoom = StdScreenZoom());

// Writes plain UTF-8 text as QTF paragraph text that the reader turns back into the same text:
// letters, digits, the space, ". , ; ! ? % ( ) / < > #" and every character of 128 or more
// stay; a line feed becomes a paragraph break "&", a tab "-|", U+00A0 "_", a ':' before another
// ':' and every other ASCII character get the escape "`". Other control characters cannot be
// carried by QTF and are left out; an invalid UTF-8 byte is written as U+FFFD.
[[nodiscard]] std::string QtfEncode(std::string_view text);

}  // namespace ui
