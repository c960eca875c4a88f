#pragma once

#include <QApplication>

namespace bench_support {

// The one widget application of a benchmark process, offscreen unless a platform was chosen.
// It is never destroyed: ended among the static destructors, after Qt's own tables (the input
// devices among them) were torn down, it crashed the process after its results.
inline QApplication& App(const char* program) {
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(program), nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* const app = new QApplication(argc, argv);
  return *app;
}

}  // namespace bench_support
