/*
 * Checks the log file by what ends up on disk: lines go in through net::LogLine while a LogFile is
 * open, and the tests read the bytes back. A LogLine names no file, so it reaches whichever
 * LogFile is open in the process. Information lines may wait in a buffer, so a test closes the log
 * before reading unless the waiting itself is being tested. Exit and crash are tried in a child
 * process, whose log the parent reads after its end.
 */
#include "app/log_file.h"

#include "net/logging.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <vector>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

void SetWrittenAt(const fs::path& path, std::time_t when) {
  // The file clock may count from another epoch than time_t, so the time is converted by way of
  // the system clock.
  fs::last_write_time(
      path, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)));
}

TEST(LogFile, AppendsUpToTheSizeLimitAndEmptiesALongerFile) {
  struct Case {
    std::uintmax_t size;
    bool kept;
  };
  // Both sides of the limit: a file of exactly kAppendLimit bytes is continued, and one byte more
  // empties it.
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

TEST(LogFile, StampsEveryLineWithElapsedTimeAndThreadIdAndPlacesOnlyWarningsAndErrors) {
  testing_support::TempDir dir;
  LogFile log;
  ASSERT_TRUE(log.Open(dir / "a.log", {}));
  net::LogLine(net::LogSeverity::kInfo) << "[3]";
  net::LogLine(net::LogSeverity::kVerbose) << "dropped";
  // The expected place is the line right after this one, so nothing may come between the two
  // statements; the same holds for the error below.
  const int warning_line = __LINE__ + 1;
  net::LogLine(net::LogSeverity::kWarning) << "disk full";
  const int error_line = __LINE__ + 1;
  net::LogLine(net::LogSeverity::kError) << "gone";
  log.Close();

  char stamp[32];
  // The thread id is the kernel's, in hexadecimal. The text starts with the bracket that closes
  // the time, so it can be compared from index 8 on.
  std::snprintf(stamp, sizeof(stamp), "] [%lx] ", static_cast<unsigned long>(gettid()));
  const std::vector<std::string> texts = {
      "[3]", "WARNING(log_file_test.cpp:" + std::to_string(warning_line) + "): disk full",
      "ERROR(log_file_test.cpp:" + std::to_string(error_line) + "): gone"};
  std::istringstream lines(ReadFileBytes(dir / "a.log"));
  std::string line;
  for (const std::string& text : texts) {
    ASSERT_TRUE(std::getline(lines, line));
    // "[sss:mmm] [tid] " and the text, nothing else.
    ASSERT_GE(line.size(), 10u) << line;
    EXPECT_TRUE(line[0] == '[' && line[4] == ':' && line[8] == ']') << line;
    // The first non-digit from index 1 on must be the colon at 4, and from 5 on the bracket at 8,
    // which makes three digits on each side.
    EXPECT_EQ(line.find_first_not_of("0123456789", 1), 4u) << line;
    EXPECT_EQ(line.find_first_not_of("0123456789", 5), 8u) << line;
    EXPECT_EQ(line.substr(8), stamp + text);
  }
  // No fourth line may follow, which shows that the verbose one was dropped.
  EXPECT_FALSE(std::getline(lines, line)) << line;
}

// The texts of the file's lines, stamps cut off; a last line without its end counts as "<cut>",
// and a text of more than 200 bytes as "<N bytes>".
std::vector<std::string> TextsOf(const fs::path& path) {
  const std::string bytes = ReadFileBytes(path);
  std::vector<std::string> texts;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) {
      texts.push_back("<cut>");
      break;
    }
    const std::string line = bytes.substr(at, end - at);
    // In "[001:234] [1a2b] first" the first "] " is at 8 and the second at 15, so the text starts
    // at 17. A line without two such marks is kept whole.
    const std::size_t stamps = line.find("] ", line.find("] ") + 2);
    const std::string text = stamps == std::string::npos ? line : line.substr(stamps + 2);
    texts.push_back(text.size() > 200 ? "<" + std::to_string(text.size()) + " bytes>" : text);
    at = end + 1;
  }
  return texts;
}

TEST(LogFile, AWarningGoesOutAtOnceWithWhatWaitedAndOtherLinesWithinTheDelay) {
  testing_support::TempDir dir;
  LogFile log;
  ASSERT_TRUE(log.Open(dir / "a.log", {}));
  // This line cannot fit in the buffer, yet it must come out whole and between its neighbours.
  const std::string longer_than_the_buffer(LogFile::kBufferSize + 10, 'L');
  net::LogLine(net::LogSeverity::kInfo) << "first";
  net::LogLine(net::LogSeverity::kInfo) << longer_than_the_buffer;
  net::LogLine(net::LogSeverity::kInfo) << "second";
  const int warning_line = __LINE__ + 1;
  net::LogLine(net::LogSeverity::kWarning) << "disk full";
  // Neither Flush nor Close: the warning is in the file as its call returns.
  const std::string warning =
      "WARNING(log_file_test.cpp:" + std::to_string(warning_line) + "): disk full";
  const std::string longer = "<" + std::to_string(longer_than_the_buffer.size()) + " bytes>";
  EXPECT_EQ(TextsOf(dir / "a.log"), (std::vector<std::string>{"first", longer, "second", warning}));
  net::LogLine(net::LogSeverity::kInfo) << "later";
  // Nothing pushes this line out, so only the delayed write can bring it to the file; five delays
  // leave room for a slow machine. The file already holds four lines, so there is a last one to
  // read.
  EXPECT_TRUE(testing_support::WaitUntil([&] { return TextsOf(dir / "a.log").back() == "later"; },
                                         LogFile::kWriteDelay * 5));
  log.Close();
}

// Runs the crash child with `kind` and its log at `log`, with no report sent; answers its wait
// status.
int RunTheCrashChild(const fs::path& reports, const std::string& kind, const fs::path& log) {
  // Inherited settings with this prefix are left out below, so the caller's environment cannot
  // change how the child reports.
  std::vector<std::string> env = {"MOZ_CRASHREPORTER_NO_REPORT=1"};
  for (char** it = environ; *it != nullptr; ++it) {
    if (!std::string(*it).starts_with("MOZ_CRASHREPORTER_")) {
      env.emplace_back(*it);
    }
  }
  // The pointers lead into the strings of env, so they are taken only once env is complete: a
  // growing vector would move its strings. posix_spawn needs both lists to end in a null pointer.
  std::vector<char*> envp;
  for (std::string& entry : env) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  std::vector<std::string> args = {ZARN_CRASH_CHILD, reports.string(), kind, log.string()};
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
    return -1;
  }
  int status = 0;
  // Waits for the child's end, so its log is final when the caller reads it. The raw status lets
  // the caller tell a signal from an exit code.
  waitpid(pid, &status, 0);
  return status;
}

TEST(LogFile, TheEndOfTheProcessAndACrashWriteOutTheLinesThatWait) {
  testing_support::TempDir dir;
  struct Case {
    const char* kind;
    bool crashes;
    std::vector<std::string> texts;  // a line logged by a handler that exit() runs goes out too
  };
  // A process ended by a signal runs no exit handlers, so the crash leaves only the first line.
  const Case cases[] = {{"log-then-exit", false, {"last words", "at exit"}},
                        {"log-then-crash", true, {"last words"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const fs::path log = dir / (std::string(c.kind) + ".log");
    const int status = RunTheCrashChild(dir / "reports", c.kind, log);
    if (c.crashes) {
      // The crash must still end the process by SIGSEGV after the waiting lines are written.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(TextsOf(log), c.texts);
  }
}

TEST(LogFile, RemovesLogsOlderThanThreeDaysButNotThoseOfRunningInstances) {
  testing_support::TempDir dir;
  // A live process whose id goes into a log name, which must protect that log despite its age.
  testing_support::ChildProcess running({.argv = {"sleep", "30"}});
  const std::time_t now = std::time(nullptr);
  struct Case {
    fs::path name;
    std::int64_t age;
    bool stays;
  };
  // A log of exactly the maximum age stays and one second more removes it. Twice that age is kept
  // for the running process's log and for a name that does not end in .log.
  const Case cases[] = {
      {"vezozoz.99999999.log", LogFile::kMaxAgeSeconds, true},
      {"old.log", LogFile::kMaxAgeSeconds + 1, false},
      {LogFile::ProcessLogPath({}, running.pid()).filename(), LogFile::kMaxAgeSeconds * 2, true},
      {"vezozoz.99999998.log", LogFile::kMaxAgeSeconds * 2, false},  // no such process
      {"old.txt", LogFile::kMaxAgeSeconds * 2, true},
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir / c.name, "line\n");
    // Set after the write, which would otherwise leave the current time on the file. The same
    // fixed now goes to RemoveOldLogs, so the one-second edge cannot drift.
    SetWrittenAt(dir / c.name, now - c.age);
  }
  LogFile::RemoveOldLogs(dir.path(), now);
  for (const auto& c : cases) {
    EXPECT_EQ(fs::exists(dir / c.name), c.stays) << c.name;
  }
}

TEST(LogFile, ResetMovesLaterLinesToAnEmptiedFileAndKeepsTheFirst) {
  testing_support::TempDir dir;
  // Old content in the second file, to show that Reset empties it and does not append.
  WriteFileBytes(dir / "vezozoz.log", "stale\n");
  LogFile log;
  ASSERT_TRUE(log.Open(dir / "vezozoz.7.log", dir / "vezozoz.log"));
  net::LogLine(net::LogSeverity::kInfo) << "before reset";
  // The line logged before this may still be waiting, and it must end up in the first file, not in
  // the new one.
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
