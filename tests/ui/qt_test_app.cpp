#include "qt_test_app.h"

#include "ui/zoom.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>

#include <gtest/gtest.h>

#include <memory>

namespace ui_test {

namespace {

std::unique_ptr<QApplication> app;

// Destroys the application before main returns: Qt's own statics are gone by the time a
// static QApplication would be destroyed.
class QtEnvironment : public testing::Environment {
 public:
  void SetUp() override { EnsureApp(); }  // before any fixture makes a widget
  void TearDown() override { app.reset(); }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtEnvironment);  // gtest owns it

}  // namespace

void EnsureApp() {
  if (!app) {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    app = std::make_unique<QApplication>(argc, argv);
    ui::SetGuiScaleForTesting(ui::GuiScale{});
  }
}

std::vector<QTextBlock> TopBlocks(const QTextDocument& doc) {
  std::vector<QTextBlock> blocks;
  for (QTextFrame::iterator it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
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
    return QTextCharFormat();
  }
  QTextCursor at(found);
  at.setPosition(found.selectionStart() + 1);
  return at.charFormat();
}

}  // namespace ui_test
