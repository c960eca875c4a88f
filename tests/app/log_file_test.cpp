#include "app/log_file.h"

#include "net/logging.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

void SetWrittenAt(const fs::path& path, std::time_t when) {
  fs::last_write_time(
      path, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)));
}

TEST(LogFile, AppendsUpToTheSizeLimitAndEmptiesALongerFile) {
  struct Case {
    std::uintmax_t size;
    bool kept;
  };
  for (const Case c : {Case{LogFile::kAppendLimit, true}, Case{LogFile::kAppendLimit + 1, false}}) {
    SCOPED_TRACE(c.size);
    testing_support::TempDir dir;
    const fs::path path = dir / "logs" / "vezozoz.1.log";
    fs::create_directories(path.parent_path());
    WriteFileBytes(path, std::string(c.size, 'x'));
    LogFile log;
    ASSERT_TRUE(log.Open(path, dir / "vezozoz.log"));
    net::LogLine(net::LogSeverity::kInfo) << "after open";
    log.Close();
    const std::string text = ReadFileBytes(path);
    EXPECT_EQ(text.starts_with("xxx"), c.kept);
    EXPECT_NE(text.find("after open\n"), std::string::npos);
  }
}

TEST(LogFile, StampsEveryLineWithElapsedTimeAndThreadId) {
  testing_support::TempDir dir;
  LogFile log;
  ASSERT_TRUE(log.Open(dir / "a.log", {}));
  net::LogLine(net::LogSeverity::kInfo) << "[3]";
  net::LogLine(net::LogSeverity::kVerbose) << "dropped";
  log.Close();
  const std::string text = ReadFileBytes(dir / "a.log");
  char expected_tid[32];
  std::snprintf(expected_tid, sizeof(expected_tid), "] [%lx] ",
                static_cast<unsigned long>(gettid()));
  EXPECT_TRUE(text.starts_with("[000:")) << text;
  EXPECT_NE(text.find(expected_tid), std::string::npos) << text;
  EXPECT_NE(text.find("[3]\n"), std::string::npos);
  EXPECT_EQ(text.find("dropped"), std::string::npos);
}

TEST(LogFile, RemovesLogsOlderThanThreeDaysButNotThoseOfRunningInstances) {
  testing_support::TempDir dir;
  testing_support::ChildProcess running({.argv = {"sleep", "30"}});
  const std::time_t now = std::time(nullptr);
  struct Case {
    fs::path name;
    std::int64_t age;
    bool stays;
  };
  const Case cases[] = {
      {"vezozoz.99999999.log", LogFile::kMaxAgeSeconds, true},
      {"old.log", LogFile::kMaxAgeSeconds + 1, false},
      {LogFile::ProcessLogPath({}, running.pid()).filename(), LogFile::kMaxAgeSeconds * 2, true},
      {"vezozoz.99999998.log", LogFile::kMaxAgeSeconds * 2, false},  // no such process
      {"old.txt", LogFile::kMaxAgeSeconds * 2, true},
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir / c.name, "line\n");
    SetWrittenAt(dir / c.name, now - c.age);
  }
  LogFile::RemoveOldLogs(dir.path(), now);
  for (const auto& c : cases) {
    EXPECT_EQ(fs::exists(dir / c.name), c.stays) << c.name;
  }
}

TEST(LogFile, ResetMovesLaterLinesToAnEmptiedFileAndKeepsTheFirst) {
  testing_support::TempDir dir;
  WriteFileBytes(dir / "vezozoz.log", "stale\n");
  LogFile log;
  ASSERT_TRUE(log.Open(dir / "vezozoz.7.log", dir / "vezozoz.log"));
  net::LogLine(net::LogSeverity::kInfo) << "before reset";
  ASSERT_TRUE(log.Reset());
  net::LogLine(net::LogSeverity::kInfo) << "Normal shutdown.";
  log.Close();
  const std::string first = ReadFileBytes(dir / "vezozoz.7.log");
  const std::string second = ReadFileBytes(dir / "vezozoz.log");
  EXPECT_NE(first.find("before reset"), std::string::npos);
  EXPECT_EQ(first.find("Normal shutdown."), std::string::npos);
  EXPECT_EQ(second.find("stale"), std::string::npos);
  EXPECT_NE(second.find("Normal shutdown."), std::string::npos);
}

}  // namespace
}  // namespace jwtalk
