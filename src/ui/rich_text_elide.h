#pragma once

#include <QSize>

class QTextDocument;

namespace ui {

// Cuts a laid-out document so that its text ends inside `room` (measured from the text's
// top-left corner): the lines below the last one that fits whole go, and that line ends in an
// ellipsis where the text went on, or where the line itself is wider than the room (a text
// that does not wrap). A text that fits is left as it is; so is one whose first line is
// already taller than the room. Answers whether it cut. UI thread.
bool ElideDocument(QTextDocument& doc, QSize room);

}  // namespace ui
