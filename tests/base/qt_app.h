#pragma once

namespace base_test {

// Makes sure this test process has a Qt application (offscreen in the test runs), so that
// queued calls to the GUI thread are delivered by WaitUntilProcessingEvents.
void EnsureQtApp();

}  // namespace base_test
