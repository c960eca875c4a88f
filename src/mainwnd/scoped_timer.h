#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace jwtalk {

// A named stopwatch on the steady clock. With reporting on, it writes "<name> <ms> ms" (two
// decimals) to the debug output when it is destroyed or restarted.
class ScopedTimer {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit ScopedTimer(std::string name, bool report = true, Clock clock = {});
  ~ScopedTimer();
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;

  [[nodiscard]] long double ElapsedMs() const;
  // The line the report writes, without its line feed.
  [[nodiscard]] std::string ReportText() const;
  void Report() const;
  // Reports (when reporting is on), takes the new name unless it is empty and starts again.
  void Restart(const std::string& name = {});

 private:
  [[nodiscard]] std::chrono::steady_clock::time_point Now() const;

  bool report_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::string name_;
};

}  // namespace jwtalk
