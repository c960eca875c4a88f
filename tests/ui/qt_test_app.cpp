/*
 * Gives the UI tests their shared Qt application and ways to look into a QTextDocument. The
 * environment registers itself with gtest during static initialisation, so EnsureApp runs before
 * the first test; calling it again changes nothing.
 */
#include "qt_test_app.h"

#include "support/qt_application.h"
#include "ui/zoom.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>

#include <gtest/gtest.h>


namespace ui_test {

namespace {

class QtEnvironment : public testing::Environment {
 public:
  void SetUp() override { EnsureApp(); }  // before any fixture makes a widget
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtEnvironment);  // gtest owns it

}  // namespace

void EnsureApp() {
  // The scale is fixed only together with a new application, so a test that changes it has to put
  // it back itself.
  if (QCoreApplication::instance() == nullptr) {
    testing_support::EnsureQtApplication("ui_tests");
    ui::SetGuiScaleForTesting(ui::GuiScale{});
  }
}

std::vector<QTextBlock> TopBlocks(const QTextDocument& doc) {
  std::vector<QTextBlock> blocks;
  for (QTextFrame::iterator it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
    // A table is a child frame of the root; not entering it leaves its cells out.
    if (it.currentFrame() == nullptr) {
      blocks.push_back(it.currentBlock());
    }
  }
  return blocks;
}

QString BlockTexts(const QTextDocument& doc) {
  QStringList texts;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    texts << block.text();
  }
  return texts.join(QLatin1Char('|'));
}

QTextCharFormat FormatAt(const QTextDocument& doc, const QString& text) {
  const QTextCursor found = doc.find(text);
  if (found.isNull()) {
    // A text that is not found looks like unformatted text to the caller.
    return QTextCharFormat();
  }
  QTextCursor at(found);
  // charFormat() describes the character before the cursor, so the cursor goes behind the first
  // one found.
  at.setPosition(found.selectionStart() + 1);
  return at.charFormat();
}

}  // namespace ui_test
