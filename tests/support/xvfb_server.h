#pragma once

#include "support/child_process.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace testing_support {

// An X server of the test's own: Xvfb on a display number nothing else uses, 1280 x 1024 at
// 24 bits, no TCP listener. Programs started with `Environment()` draw on it with the real
// fonts; it is stopped when the object goes away.
class XvfbServer {
 public:
  [[nodiscard]] static bool Available();  // Xvfb is installed

  // Starts Xvfb and waits until it accepts clients. Null, with a failure of the running test,
  // when it did not come up within the deadline (an installed X server that does not start is
  // a fault).
  [[nodiscard]] static std::unique_ptr<XvfbServer> Start(
      const std::filesystem::path& log_folder,
      std::chrono::milliseconds deadline = std::chrono::seconds(20));

  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  [[nodiscard]] const std::string& display() const { return display_; }  // ":N"
  // DISPLAY for a child process (with XAUTHORITY cleared: the server takes local clients).
  [[nodiscard]] std::map<std::string, std::string> Environment() const;

 private:
  XvfbServer(std::string display, std::unique_ptr<ChildProcess> process);

  std::string display_;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace testing_support
