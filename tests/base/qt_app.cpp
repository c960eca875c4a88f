#include "qt_app.h"

#include <QGuiApplication>

#include <cstdlib>

namespace base_test {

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
  static QGuiApplication app(argc, argv);  // lives until the process ends
}

}  // namespace base_test
