/*
 * Creates the Qt application only when none exists, since Qt permits one per process.
 */
#include "qt_app.h"

#include "support/qt_application.h"

#include <QCoreApplication>

namespace base_test {

void EnsureQtApp() {
  if (QCoreApplication::instance() == nullptr) {
    testing_support::EnsureQtApplication("base_tests");  // widgets too
  }
}

}  // namespace base_test
