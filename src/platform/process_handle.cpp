/*
 * Owns one pidfd through raw system calls: opened from a pid, handed on by a move that leaves -1
 * behind, and closed by the object that holds it last. A pid of zero or less gives an empty
 * handle.
 */
#include "platform/process_handle.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <utility>

namespace platform {

ProcessHandle::ProcessHandle(pid_t pid)
    : fd_(pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1) {}

ProcessHandle::~ProcessHandle() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool ProcessHandle::Terminate() const {
  return fd_ >= 0 && ::syscall(SYS_pidfd_send_signal, fd_, SIGTERM, nullptr, 0) == 0;
}

}  // namespace platform
