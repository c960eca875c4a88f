#pragma once

#include <chrono>
#include <functional>

namespace testing_support {

// Runs `pump` (for example a Qt event loop slice) until `done` answers true or the deadline
// passes; answers the last value of `done`. Without a pump it only re-checks `done`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline,
               const std::function<void()>& pump = {});

// WaitUntil with the Qt event loop of this thread as the pump.
bool WaitUntilProcessingEvents(const std::function<bool()>& done,
                               std::chrono::milliseconds deadline);

}  // namespace testing_support
