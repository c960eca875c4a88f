/*
 * Gives the pump tests a Qt application object and a capture of the log. The log has one sink for
 * the whole process, so only one LogCapture can collect at a time.
 */
#include "talk_test_support.h"

#include <QCoreApplication>

namespace talk_test {

void EnsureQtApp() {
  if (QCoreApplication::instance() != nullptr) {
    return;
  }
  // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "talk_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

LogCapture::LogCapture(net::LogSeverity min) {
  net::Log::SetMinSeverity(min);
  net::Log::SetSink([this](net::LogSeverity, std::string_view line) {
    // "<time> <severity> <file>:<line>: <text>"
    const auto source = line.find(".cpp:");
    // In "x.cpp:12: hello" the first ": " after ".cpp:" follows the 12, so the text starts at
    // "hello".
    const auto text = source == std::string_view::npos ? 0 : line.find(": ", source) + 2;
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line.substr(text));
  });
}

LogCapture::~LogCapture() {
  // The sink points at this object and must go before the members do.
  net::Log::SetSink({});
  net::Log::SetMinSeverity(net::LogSeverity::kInfo);
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::string LogCapture::all() const {
  std::string joined;
  // lines() takes the lock and returns a copy; locking here as well would deadlock.
  for (const auto& line : lines()) {
    joined += line + "\n";
  }
  return joined;
}

bool LogCapture::Contains(const std::string& part) const {
  return all().find(part) != std::string::npos;
}

}  // namespace talk_test
