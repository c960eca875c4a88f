#pragma once

#include <QApplication>

namespace bench_support {

// The one widget application of a benchmark process, offscreen unless a platform was chosen.
inline QApplication& App(const char* program) {
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(program), nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

}  // namespace bench_support
