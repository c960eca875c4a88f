/*
 * Runs a program as a child process for tests, and offers helpers to pick a port, wait for a
 * listener and find a program. Arguments, environment and paths are prepared before the fork, so
 * the child only makes plain system calls until it starts the program. A positive pid_ means a
 * child not yet reaped; once it is reaped, pid_ becomes -1 and further stops do nothing.
 */
#include "support/child_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {

sockaddr_in LoopbackAddress(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// True only when this very call collected the child. Without blocking, waitpid gives 0 while the
// child still runs.
bool Reap(pid_t pid, bool block) {
  int status = 0;
  return waitpid(pid, &status, block ? 0 : WNOHANG) == pid;
}

}  // namespace

ChildProcess::ChildProcess(Options options) {
  if (options.argv.empty()) {
    throw std::invalid_argument("ChildProcess needs a program");
  }
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const auto name = entry.substr(0, entry.find('='));
    // Inherited variables that the options set anew are left out, so that no name appears twice in
    // the child's environment.
    if (!options.extra_env.contains(name)) {
      env_strings.push_back(entry);
    }
  }
  for (const auto& [name, value] : options.extra_env) {
    env_strings.push_back(name + "=" + value);
  }
  std::vector<char*> argv;
  for (auto& arg : options.argv) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // The pointers refer into env_strings, which must not grow or move from here until the exec.
  for (auto& entry : env_strings) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  const std::string log =
      options.log_file.empty() ? std::string("/dev/null") : options.log_file.string();
  const std::string dir = options.working_dir.string();
  const int inherited_fd = options.inherited_fd;

  pid_ = fork();
  if (pid_ < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    // A process group of its own lets Stop and Kill reach whatever the program starts in turn.
    setpgid(0, 0);
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      dup2(fd, STDOUT_FILENO);
      dup2(fd, STDERR_FILENO);
    }
    const int null_in = open("/dev/null", O_RDONLY);
    if (null_in >= 0) {
      dup2(null_in, STDIN_FILENO);
    }
    // The caller made it close-on-exec, so that no other child started meanwhile holds it.
    if (inherited_fd >= 0 && fcntl(inherited_fd, F_SETFD, 0) != 0) {
      // Exit status 126 stands for a failed preparation, 127 for a program that could not be
      // started.
      _exit(126);
    }
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
      _exit(126);
    }
    // Nothing else of the test goes along: a socket the child held open would outlive the
    // test's own close of it, and its peer would never see the connection end.
    if (inherited_fd > 3) {
      // With an inherited descriptor of 7, this closes 3 to 6 and the next call closes everything
      // from 8 up.
      close_range(3, static_cast<unsigned>(inherited_fd) - 1, 0);
    }
    close_range(inherited_fd >= 3 ? static_cast<unsigned>(inherited_fd) + 1 : 3, ~0U, 0);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Running() {
  if (pid_ <= 0) {
    return false;
  }
  // The pid is forgotten once reaped, because the system may give the number to another process.
  if (Reap(pid_, /*block=*/false)) {
    pid_ = -1;
    return false;
  }
  return true;
}

void ChildProcess::Stop() {
  if (!Running()) {
    return;
  }
  // Signals go to the group and to the child itself, since the child may not have reached setpgid
  // yet.
  kill(-pid_, SIGTERM);
  kill(pid_, SIGTERM);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end) {
    if (Reap(pid_, /*block=*/false)) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Kill();
}

void ChildProcess::Kill() {
  if (pid_ <= 0) {
    return;
  }
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  // After SIGKILL the wait may block: the child is about to end, and collecting it leaves no
  // zombie.
  Reap(pid_, /*block=*/true);
  pid_ = -1;
}

int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    throw std::runtime_error("socket failed");
  }
  // Port 0 asks the kernel to choose a free port, which getsockname then reports.
  sockaddr_in addr = LoopbackAddress(0);
  socklen_t len = sizeof(addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    throw std::runtime_error("cannot bind a loopback port");
  }
  close(fd);
  return ntohs(addr.sin_port);
}

bool WaitForLoopbackPort(int port, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    // Each attempt uses a new socket, as one whose connect failed cannot be relied on for another
    // try.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = LoopbackAddress(port);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    if (ok) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::filesystem::path FindProgram(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Daemons often live in these folders, which an ordinary user's PATH may lack. They come last,
  // so PATH wins.
  path += ":/usr/sbin:/sbin:/usr/local/sbin";
  std::stringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const auto candidate = std::filesystem::path(folder) / name;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

}  // namespace testing_support
