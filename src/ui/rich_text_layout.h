#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;
class QTextDocument;

namespace ui {

class RichObject;

// What every view that shows a QTF document needs of its layout, whether the view scrolls (the
// rich-text view) or lays out and paints a document of its own (a table cell). UI thread.

// The text's height at a width; the document's own width is left as it was.
[[nodiscard]] int DocumentHeightAt(QTextDocument& doc, int width);

// The object's rectangle in document coordinates; its bottom sits on the line's baseline.
[[nodiscard]] QRect RichObjectRect(const QTextDocument& doc, RichObject& object, int position);

// Places every object's control over its object's rectangle, moved by `-scroll`; objects
// whose paragraph lies outside `visible` (document coordinates) go out of sight, to
// (-30000, -30000).
void SyncRichObjectCtrls(const QTextDocument& doc, const QRect& visible, QPoint scroll);

// The rulers above paragraphs: Qt's layout leaves their room (a top margin), the view draws
// them. `visible` is in document coordinates.
void PaintRulers(QPainter& painter, const QTextDocument& doc, const QRect& visible, QPoint scroll);

// The plain text of [start, end), each object as its text form: what a copy carries.
[[nodiscard]] QString SelectionText(const QTextDocument& doc, int start, int end);

}  // namespace ui
