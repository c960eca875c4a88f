#pragma once

class QApplication;

namespace testing_support {

// The QApplication that widget tests need, made on the first call (offscreen unless
// QT_QPA_PLATFORM says otherwise; `name` is its argv[0]) and destroyed by a test environment
// before main returns, while Qt's own statics still exist. Later calls answer the same one.
QApplication& EnsureQtApplication(const char* name);

// Registers a test environment that makes the application before the first test, for suites
// whose fixtures make widgets without asking. For a namespace-scope initialiser.
bool AddQtApplicationEnvironment(const char* name);

}  // namespace testing_support
