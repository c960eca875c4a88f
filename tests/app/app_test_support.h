#pragma once

namespace jwtalk {

// The one application object of the app tests: a QApplication (offscreen unless the run says
// otherwise) with the command line of an automation start, "zarn -com 4711".
void EnsureTestApplication();

}  // namespace jwtalk
