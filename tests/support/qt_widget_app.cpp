#include "support/qt_widget_app.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace testing_support {
namespace {

std::unique_ptr<QApplication>& App() {
  static std::unique_ptr<QApplication> app;
  return app;
}

// Qt's own statics are gone by the time a static QApplication would be destroyed.
class WidgetAppEnvironment : public testing::Environment {
 public:
  void TearDown() override { App().reset(); }
};

}  // namespace

void EnsureWidgetApp() {
  // One application per process: a suite's environment may have made it already.
  if (App() || QCoreApplication::instance() != nullptr) {
    return;
  }
  static int argc = 1;
  static char name[] = "zarn_tests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  App() = std::make_unique<QApplication>(argc, argv);
  testing::AddGlobalTestEnvironment(new WidgetAppEnvironment);  // gtest owns it
}

}  // namespace testing_support
