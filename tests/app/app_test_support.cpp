#include "app_test_support.h"

#include <QApplication>

namespace jwtalk {

void EnsureTestApplication() {
  static int argc = 3;
  static char program[] = "zarn";
  static char com[] = "-com";
  static char id[] = "4711";
  static char* argv[] = {program, com, id, nullptr};
  if (QCoreApplication::instance() != nullptr) {
    return;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  new QApplication(argc, argv);  // lives to the end of the test program
}

}  // namespace jwtalk
