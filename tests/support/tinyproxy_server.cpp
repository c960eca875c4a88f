/*
 * Writes a configuration for tinyproxy, starts it in the foreground as a child process, and reads
 * its log back on request.
 */
#include "support/tinyproxy_server.h"

#include <chrono>
#include <fstream>
#include <sstream>

namespace testing_support {

using namespace std::chrono_literals;

Tinyproxy::Tinyproxy(const std::filesystem::path& folder, const std::string& user,
                     const std::string& password)
    : port_(FreeLoopbackPort()), log_(folder / "tinyproxy.log") {
  const auto config = folder / "tinyproxy.conf";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // append below and before the program starts.
  std::ofstream(config) << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 60\n"
                        << "Allow 127.0.0.1\nMaxClients 10\nLogLevel Info\n";
  if (!user.empty()) {
    std::ofstream(config, std::ios::app) << "BasicAuth " << user << " " << password << "\n";
  }
  ChildProcess::Options run;
  run.argv = {"tinyproxy", "-d", "-c", config.string()};
  run.log_file = log_;
  process_ = std::make_unique<ChildProcess>(std::move(run));
}

bool Tinyproxy::Ready() const { return WaitForLoopbackPort(port_, 10s); }

std::string Tinyproxy::Log() const {
  // A log that does not exist yet gives an empty string.
  std::ifstream in(log_);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testing_support
