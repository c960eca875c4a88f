/*
 * Repeats a check against a steady clock, pausing or pumping between tries.
 */
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <thread>

namespace testing_support {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline,
               const std::function<void()>& pump) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) {
      // One last check, as the condition may have come true since the loop tested it.
      return done();
    }
    if (pump) {
      pump();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

bool WaitUntilProcessingEvents(const std::function<bool()>& done,
                               std::chrono::milliseconds deadline) {
  return WaitUntil(done, deadline, [] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // processEvents returns at once when nothing is pending, so this sleep keeps the loop from
    // spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
}

}  // namespace testing_support
