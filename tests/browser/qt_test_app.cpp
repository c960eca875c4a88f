#include "support/qt_application.h"

namespace {

// Every test here makes widgets: the application exists before the first one.
[[maybe_unused]] const bool qt_application =
    testing_support::AddQtApplicationEnvironment("browser_tests");

}  // namespace
