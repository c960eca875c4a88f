#pragma once

#include "net/logging.h"

#include <mutex>
#include <string>
#include <vector>

namespace talk_test {

// A Qt application object for the pump's timers; made once, lives until the process ends.
void EnsureQtApp();

// Collects the text of every log line written while it lives (any thread).
class LogCapture {
 public:
  explicit LogCapture(net::LogSeverity min = net::LogSeverity::kInfo);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The lines' texts, without time, severity and source position.
  [[nodiscard]] std::vector<std::string> lines() const;
  [[nodiscard]] std::string all() const;
  [[nodiscard]] bool Contains(const std::string& part) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;  // guarded by mutex_
};

}  // namespace talk_test
