#include "qt_app.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace base_test {
namespace {

std::unique_ptr<QApplication> app;

// Destroys the application before main returns: Qt's own statics (the font caches that
// widgets fill) are gone by the time a static QApplication would be destroyed.
class QtEnvironment : public testing::Environment {
 public:
  void TearDown() override { app.reset(); }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtEnvironment);  // gtest owns it

}  // namespace

void EnsureQtApp() {
  if (QCoreApplication::instance() != nullptr) {
    return;
  }
  static int argc = 1;
  static char name[] = "base_tests";
  static char* argv[] = {name, nullptr};
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
  }
  app = std::make_unique<QApplication>(argc, argv);  // widgets too
}

}  // namespace base_test
