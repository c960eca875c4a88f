/*
 * Holds a QApplication in a function-local static and lets gtest's global environments end it.
 * EnsureQtApplication fills the slot on demand; the first environment torn down empties it, and a
 * later TearDown finds nothing left to reset.
 */
#include "support/qt_application.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testing_support {
namespace {

std::unique_ptr<QApplication>& Application() {
  static std::unique_ptr<QApplication> app;
  return app;
}

class QtApplicationEnvironment : public testing::Environment {
 public:
  explicit QtApplicationEnvironment(const char* name) : name_(name) {}
  void SetUp() override {
    // A null name marks the environment that only tears down.
    if (name_ != nullptr) {
      EnsureQtApplication(name_);
    }
  }
  void TearDown() override { Application().reset(); }

 private:
  const char* name_;
};

// Destroys whatever application EnsureQtApplication made, also where no suite registered an
// environment of its own.
[[maybe_unused]] testing::Environment* const teardown =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment(nullptr));  // gtest owns it

}  // namespace

QApplication& EnsureQtApplication(const char* name) {
  if (!Application()) {
    // QApplication keeps referring to argc and argv, so they must outlive this call.
    static int argc = 1;
    static std::string program = name;
    static char* argv[] = {program.data(), nullptr};
    // The platform plugin is chosen while QApplication is constructed, so the variable must be set
    // before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Application() = std::make_unique<QApplication>(argc, argv);
  }
  return *Application();
}

bool AddQtApplicationEnvironment(const char* name) {
  testing::AddGlobalTestEnvironment(new QtApplicationEnvironment(name));  // gtest owns it
  return true;
}

}  // namespace testing_support
