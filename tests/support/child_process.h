#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// A server or tool that a test starts (Prosody, nginx, a proxy). Its output goes to
// `log_file`; it is stopped (SIGTERM, then SIGKILL after two seconds) when the object goes away.
class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> argv;                   // argv[0] is looked up on PATH
    std::map<std::string, std::string> extra_env;    // added to this process's environment
    std::filesystem::path working_dir;               // empty: the current folder
    std::filesystem::path log_file;                  // empty: /dev/null
    // Stays open in the child under this number (a pipe the child reports on); -1: none.
    int inherited_fd = -1;
  };

  explicit ChildProcess(Options options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] bool Running();
  void Stop();
  void Kill();  // SIGKILL at once, as for a crashed server

 private:
  pid_t pid_ = -1;
};

// A TCP port on 127.0.0.1 that nothing listens on right now.
[[nodiscard]] int FreeLoopbackPort();

// Waits until something accepts connections on 127.0.0.1:port.
[[nodiscard]] bool WaitForLoopbackPort(int port, std::chrono::milliseconds deadline);

// Full path of a program on PATH or in the sbin folders; empty when there is none.
[[nodiscard]] std::filesystem::path FindProgram(const std::string& name);

}  // namespace testing_support
