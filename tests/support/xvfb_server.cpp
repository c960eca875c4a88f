#include "support/xvfb_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace testing_support {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) {
      close(std::exchange(fd_, -1));
    }
  }

 private:
  int fd_;
};

// Reads what Xvfb writes to its display pipe: the number it listens on and a newline, once it
// accepts clients. Empty when it closed the pipe first (it exited) or the deadline passed.
std::string ReadDisplayNumber(int fd, std::chrono::steady_clock::time_point give_up) {
  std::string text;
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return {};
    }
    pollfd readable{.fd = fd, .events = POLLIN, .revents = 0};
    const int ready = poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      return {};
    }
    char buffer[32];
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return {};
    }
    text.append(buffer, static_cast<size_t>(got));
  }
  text.erase(text.find('\n'));
  return text.find_first_not_of("0123456789") == std::string::npos ? text : std::string();
}

}  // namespace

bool XvfbServer::Available() { return !FindProgram("Xvfb").empty(); }

std::unique_ptr<XvfbServer> XvfbServer::Start(const std::filesystem::path& log_folder,
                                              std::chrono::milliseconds deadline) {
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  // Xvfb picks the first display number whose sockets it can bind and names it on the pipe, so
  // the display is this server's own even when several suites start theirs at once (a lock file
  // or a socket that answers could be another server's).
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe for Xvfb: " << std::system_category().message(errno);
    return nullptr;
  }
  const Fd read_end(pipe_fds[0]);
  Fd write_end(pipe_fds[1]);
  // Named for the display once the server has one; until then a name no other start uses.
  const std::filesystem::path log = log_folder / ("xvfb-" + std::to_string(getpid()) + "-" +
                                                  std::to_string(read_end.get()) + ".log");
  auto process = std::make_unique<ChildProcess>(ChildProcess::Options{
      .argv = {"Xvfb", "-displayfd", std::to_string(write_end.get()), "-screen", "0",
               "1280x1024x24", "-nolisten", "tcp", "-noreset"},
      .log_file = log,
      .inherited_fd = write_end.get()});
  write_end.Close();  // the child's copy is the only one left: its exit ends the read
  const std::string number = ReadDisplayNumber(read_end.get(), give_up);
  if (number.empty()) {
    ADD_FAILURE() << "Xvfb is installed but did not come up; see " << log;
    return nullptr;
  }
  std::error_code ignored;
  std::filesystem::rename(log, log_folder / ("xvfb" + number + ".log"), ignored);
  return std::unique_ptr<XvfbServer>(new XvfbServer(":" + number, std::move(process)));
}

XvfbServer::XvfbServer(std::string display, std::unique_ptr<ChildProcess> process)
    : display_(std::move(display)), process_(std::move(process)) {}

XvfbServer::~XvfbServer() = default;

std::map<std::string, std::string> XvfbServer::Environment() const {
  return {{"DISPLAY", display_}, {"XAUTHORITY", ""}, {"QT_QPA_PLATFORM", "xcb"}};
}

}  // namespace testing_support
