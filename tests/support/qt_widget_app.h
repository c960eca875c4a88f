#pragma once

namespace testing_support {

// Makes sure a QApplication exists for this test process and is destroyed before main returns.
// It draws offscreen unless QT_QPA_PLATFORM says otherwise (a child drawing on its own Xvfb).
void EnsureWidgetApp();

}  // namespace testing_support
