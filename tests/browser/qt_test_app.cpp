#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<QApplication> app;

// The application exists before any test makes a widget and goes before main returns, while
// Qt's own statics are still there.
class QtEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "browser_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    app = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app.reset(); }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtEnvironment);  // gtest owns it

}  // namespace
