#pragma once

#include "support/child_process.h"

#include <filesystem>
#include <memory>
#include <string>

namespace testing_support {

// Debian's tinyproxy on a free loopback port, with Basic authentication unless `user` is empty:
// an HTTPS (CONNECT) proxy far end. Its log tells what it relayed.
class Tinyproxy {
 public:
  Tinyproxy(const std::filesystem::path& folder, const std::string& user,
            const std::string& password);
  [[nodiscard]] static bool Available() { return !FindProgram("tinyproxy").empty(); }
  // Waits until it accepts connections.
  [[nodiscard]] bool Ready() const;
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string Log() const;

 private:
  int port_;
  std::filesystem::path log_;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace testing_support
