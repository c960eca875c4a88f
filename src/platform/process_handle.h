#pragma once

#include <sys/types.h>

namespace platform {

// A process this program started, held by a process file descriptor: a signal sent through it
// reaches that process or nothing, never another one that later got the same pid.
class ProcessHandle {
 public:
  ProcessHandle() = default;
  // Takes hold of `pid`; holds nothing when the process is already gone.
  explicit ProcessHandle(pid_t pid);
  ~ProcessHandle();
  ProcessHandle(ProcessHandle&& other) noexcept;
  ProcessHandle& operator=(ProcessHandle&& other) noexcept;
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  // Asks the process to end (SIGTERM); false when nothing is held or it has already ended.
  bool Terminate() const;

 private:
  int fd_ = -1;
};

}  // namespace platform
