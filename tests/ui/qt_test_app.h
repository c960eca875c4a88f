#pragma once

#include <QString>
#include <QTextDocument>
#include <QTextFormat>

#include <string_view>
#include <vector>

class QTextBlock;

namespace ui_test {

// Makes sure a QApplication exists for this test process (offscreen in the test runs) and
// fixes the GUI scale, so that the measurements do not depend on the machine's fonts.
void EnsureApp();

// The document's top-level blocks (table cells excluded), in order.
[[nodiscard]] std::vector<QTextBlock> TopBlocks(const QTextDocument& doc);

// Every block's text (table cells included), joined with '|'; U+00A0 stays as it is.
[[nodiscard]] QString BlockTexts(const QTextDocument& doc);

// The character format at the first occurrence of `text` in the document.
[[nodiscard]] QTextCharFormat FormatAt(const QTextDocument& doc, const QString& text);

}  // namespace ui_test
