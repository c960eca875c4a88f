/*
 * Points the program's configuration at the fixture's temporary folder and routes log lines into
 * one process-wide list that tests can search. The constructor empties the list, so each test sees
 * only its own lines; the destructor takes the sink away.
 */
#include "storage_test_env.h"

#include "config/config_impl.h"
#include "net/logging.h"

namespace jwtalk {
namespace {

// A function's static, so it exists whenever the first line arrives.
std::vector<std::string>& CapturedLines() {
  static std::vector<std::string> lines;
  return lines;
}

void CaptureLine(net::LogSeverity, std::string_view line) { CapturedLines().emplace_back(line); }

}  // namespace

StorageTest::StorageTest() {
  CapturedLines().clear();
  net::Log::SetSink(CaptureLine);
  jwbase::AppConfig().SetValue("run.config-dir", ConfigDir());
  jwbase::AppConfig().SetValue("main.feed-path", std::string());
}

StorageTest::~StorageTest() { net::Log::SetSink(nullptr); }

int StorageTest::CountLogLines(const std::string& text) const {
  int count = 0;
  for (const std::string& line : CapturedLines()) {
    if (line.find(text) != std::string::npos) {
      ++count;
    }
  }
  return count;
}

const std::vector<std::string>& StorageTest::LogLines() const { return CapturedLines(); }

}  // namespace jwtalk
