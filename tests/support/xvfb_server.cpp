#include "support/xvfb_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace testing_support {
namespace {

constexpr int kFirstDisplay = 90;
constexpr int kLastDisplay = 400;

std::filesystem::path SocketOf(int number) {
  return "/tmp/.X11-unix/X" + std::to_string(number);
}

bool InUse(int number) {
  return std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock") ||
         std::filesystem::exists(SocketOf(number));
}

bool Accepts(const std::filesystem::path& socket_path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) {
    return false;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return ok;
}

}  // namespace

bool XvfbServer::Available() { return !FindProgram("Xvfb").empty(); }

std::unique_ptr<XvfbServer> XvfbServer::Start(const std::filesystem::path& log_folder,
                                              std::chrono::milliseconds deadline) {
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  // Several suites start their own server at once: a number taken between the check and
  // Xvfb's own lock makes that Xvfb exit, and the next number is tried.
  for (int number = kFirstDisplay + getpid() % 50; number <= kLastDisplay; ++number) {
    if (InUse(number)) {
      continue;
    }
    const std::string display = ":" + std::to_string(number);
    auto process = std::make_unique<ChildProcess>(ChildProcess::Options{
        .argv = {"Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 "-noreset"},
        .log_file = log_folder / ("xvfb" + std::to_string(number) + ".log")});
    while (std::chrono::steady_clock::now() < give_up) {
      if (Accepts(SocketOf(number))) {
        return std::unique_ptr<XvfbServer>(new XvfbServer(display, std::move(process)));
      }
      if (!process->Running()) {
        break;  // lost the number to another server: try the next one
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (std::chrono::steady_clock::now() >= give_up) {
      break;
    }
  }
  ADD_FAILURE() << "Xvfb is installed but no server of ours came up";
  return nullptr;
}

XvfbServer::XvfbServer(std::string display, std::unique_ptr<ChildProcess> process)
    : display_(std::move(display)), process_(std::move(process)) {}

XvfbServer::~XvfbServer() = default;

std::map<std::string, std::string> XvfbServer::Environment() const {
  return {{"DISPLAY", display_}, {"XAUTHORITY", ""}, {"QT_QPA_PLATFORM", "xcb"}};
}

}  // namespace testing_support
