/*
 * Checks the crash handler's result codes and annotation text inside the test process, and the
 * reports it writes in child processes that really crash. The installed handler is state of the
 * whole process, so a test that installs it here also removes it. The crashing tests read the
 * child's wait status first and then the .dmp and .extra files in a fresh folder. One kind of
 * child is forked from the test and raises SIGSEGV; the other is a separate program that overflows
 * a thread's stack.
 */
#include "app/crash_handler.h"

#include "support/fixtures.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ReadFileBytes;

TEST(CrashHandler, EscapesAnnotationsAndRefusesInvalidOrSecretOnes) {
  testing_support::TempDir dir;
  EXPECT_EQ(AnnotateCrashReport("Early", "x"), kCrashNotInstalled);
  ASSERT_EQ(SetExceptionHandler((dir / "reports").string(), nullptr), kCrashOk);
  EXPECT_EQ(SetExceptionHandler((dir / "reports").string(), nullptr), kCrashAlreadyInstalled);
  struct Case {
    std::string key;
    std::string value;
    int result;
  };
  // Annotations are stored as key=value lines, so a key holding '=' or a newline is refused, while
  // a newline in a value is escaped. The zero-byte value needs its explicit length 3, or the
  // string would end after "a".
  const Case cases[] = {
      {"Escaped", "a\\b\n", kCrashOk},
      {"a=b", "x", kCrashInvalidAnnotation},
      {"a\nb", "x", kCrashInvalidAnnotation},
      {"Zero", std::string("a\0b", 3), kCrashInvalidAnnotation},
      {"SessionTicket", "t", kCrashInvalidAnnotation},
      {"proxy.passwd", "p", kCrashInvalidAnnotation},
      {"AccessToken", "t", kCrashInvalidAnnotation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(AnnotateCrashReport(c.key, c.value), c.result);
  }
  // The value's backslash is doubled and its newline becomes a backslash and an n, so the entry
  // stays on one line. StartupTime follows although the test never set it.
  const std::string text = CrashAnnotationTextForTesting();
  EXPECT_TRUE(text.starts_with("Escaped=a\\\\b\\n\nStartupTime=")) << text;
  EXPECT_EQ(text.find("Ticket"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat((dir / "reports").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(UnsetExceptionHandler(), kCrashOk);
  EXPECT_EQ(UnsetExceptionHandler(), kCrashNotInstalled);
  EXPECT_EQ(AnnotateCrashReport("Late", "x"), kCrashNotInstalled);
}

TEST(CrashHandler, InstallsNothingWhenDisabled) {
  testing_support::TempDir dir;
  // With this variable set, installing answers kCrashOk but leaves nothing installed, as the
  // refused annotation shows. It is unset again below because later tests share this environment
  // and forked children inherit it.
  setenv("MOZ_CRASHREPORTER_DISABLE", "1", 1);
  EXPECT_EQ(SetExceptionHandler((dir / "reports").string(), "https://crash.invalid"), kCrashOk);
  EXPECT_EQ(AnnotateCrashReport("Product", "Zarn"), kCrashNotInstalled);
  unsetenv("MOZ_CRASHREPORTER_DISABLE");
  EXPECT_EQ(UnsetExceptionHandler(), kCrashNotInstalled);
  EXPECT_FALSE(fs::exists(dir / "reports"));
}

// Runs a child that installs the handler as start-up does and then crashes; answers its wait
// status.
int CrashAChild(const fs::path& reports, const fs::path& reporter, bool no_report) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (no_report) {
      setenv("MOZ_CRASHREPORTER_NO_REPORT", "1", 1);
    }
    SetCrashReporterPathForTesting(reporter.string());
    if (SetExceptionHandler(reports.string(), "https://crash.invalid/submit") != kCrashOk) {
      // _exit skips the exit handlers and buffered output copied from the test process by fork.
      // The codes 90 and 91 tell a failed installation and a survived signal from the status 1
      // that the test expects when the reporter runs.
      _exit(90);
    }
    AnnotateCrashReport("ProductName", "Zarn");
    AnnotateCrashReport("Product", "Zarn");
    AnnotateCrashReport("Version", "1.127");
    AnnotateCrashReport("Vendor", "Ostrel Interactive");
    setenv("TALK_CRASHREPORTER_DATA_DIRECTORY", "/data/Zarn", 1);
    setenv("TALK_CRASHREPORTER_RESTART_ARG_0", "/bin/zarn", 1);
    setenv("TALK_CRASHREPORTER_RESTART_ARG_1", "--crash", 1);
    raise(SIGSEGV);
    _exit(91);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

std::vector<fs::path> FilesWithExtension(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == extension) {
      found.push_back(entry.path());
    }
  }
  return found;
}

class CrashReport : public testing::TestWithParam<bool> {};

TEST_P(CrashReport, WritesTheReportAndAnnotationsAndStartsTheReporterUnlessSwitchedOff) {
  const bool no_report = GetParam();
  testing_support::TempDir dir;
  const fs::path received = dir / "received";
  const fs::path reporter = dir / "reporter.sh";
  // The script writes to a .tmp file and renames it, so the test, which polls for the final name,
  // cannot read a half-written file.
  testing_support::WriteFileBytes(
      reporter,
      "#!/bin/sh\n{ echo \"$1\"; echo \"$TALK_CRASHREPORTER_DATA_DIRECTORY\"; "
      "echo \"$TALK_CRASHREPORTER_RESTART_ARG_0\"; "
      "echo \"$TALK_CRASHREPORTER_RESTART_ARG_1\"; } > \"" +
          received.string() + ".tmp\" && mv \"" + received.string() + ".tmp\" \"" +
          received.string() + "\"\n");
  fs::permissions(reporter, fs::perms::owner_all);

  const int status = CrashAChild(dir / "reports", reporter, no_report);
  if (no_report) {
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  } else {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
  }
  const auto dumps = FilesWithExtension(dir / "reports", ".dmp");
  const auto extras = FilesWithExtension(dir / "reports", ".extra");
  ASSERT_EQ(dumps.size(), 1u);
  ASSERT_EQ(extras.size(), 1u);
  EXPECT_EQ(extras[0].stem(), dumps[0].stem());
  EXPECT_TRUE(ReadFileBytes(dumps[0]).starts_with("Signal=11\nBacktrace:\n"));
  const std::string extra = ReadFileBytes(extras[0]);
  const std::vector<std::string> order = {
      "Product=Zarn\n", "ProductName=Zarn\n",          "ServerURL=https://crash.invalid/submit\n",
      "StartupTime=",   "Vendor=Ostrel Interactive\n", "Version=1.127\n",
      "CrashTime="};
  // Each search starts behind the previous match, so the lines must come in this order, though
  // others may lie between. Product is found before ProductName although the child set them the
  // other way round.
  std::size_t at = 0;
  for (const auto& line : order) {
    const std::size_t found = extra.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in\n" << extra;
    at = found + line.size();
  }
  EXPECT_TRUE(extra.ends_with("\n"));

  if (no_report) {
    // Absence shows only by waiting, so a passing run spends the full 500 ms here.
    EXPECT_FALSE(testing_support::WaitUntil([&] { return fs::exists(received); }, 500ms));
    return;
  }
  ASSERT_TRUE(testing_support::WaitUntil([&] { return fs::exists(received); }, 10s));
  EXPECT_EQ(ReadFileBytes(received), dumps[0].string() + "\n/data/Zarn\n/bin/zarn\n--crash\n");
}

INSTANTIATE_TEST_SUITE_P(, CrashReport, testing::Bool(),
                         [](const auto& info) { return info.param ? "NoReport" : "Report"; });

// Runs the crashing child on a thread of `kind`; answers its wait status.
int OverflowAThreadInAChild(const fs::path& reports, const std::string& kind) {
  std::vector<std::string> env;
  std::string sanitizer_options = "use_sigaltstack=0";  // the threads' stacks must be the program's
  for (char** it = environ; *it != nullptr; ++it) {
    const std::string entry = *it;
    // The 13 characters cut off are "ASAN_OPTIONS=". The inherited options go first because a
    // later setting overrides an earlier one, so use_sigaltstack=0 holds. Inherited
    // MOZ_CRASHREPORTER_ variables are dropped, since one could disable the handler in the child.
    if (entry.starts_with("ASAN_OPTIONS=")) {
      sanitizer_options = entry.substr(13) + ":" + sanitizer_options;
    } else if (!entry.starts_with("MOZ_CRASHREPORTER_")) {
      env.push_back(entry);
    }
  }
  env.push_back("ASAN_OPTIONS=" + sanitizer_options);
  env.push_back("MOZ_CRASHREPORTER_NO_REPORT=1");
  std::vector<char*> envp;
  // The pointers lead into the strings of env, so they are taken only once env is complete:
  // another push_back could move the strings.
  for (std::string& entry : env) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  std::string program = ZARN_CRASH_CHILD;
  std::string folder = reports.string();
  std::string thread_kind = kind;
  char* argv[] = {program.data(), folder.data(), thread_kind.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
    return -1;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// A handler cannot run on a stack that is already full, so a report here shows that the thread had
// an alternate signal stack. A child that fails to crash exits with its own code or is ended by
// its alarm, and either fails the signal checks.
TEST(CrashOnAThread, WritesTheReportOfAStackOverflowOnAnyThreadThatTheProcessStarts) {
  for (const char* kind : {"net-thread", "thread-pool"}) {
    SCOPED_TRACE(kind);
    testing_support::TempDir dir;
    const int status = OverflowAThreadInAChild(dir / "reports", kind);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const auto dumps = FilesWithExtension(dir / "reports", ".dmp");
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_TRUE(ReadFileBytes(dumps[0]).starts_with("Signal=11\nBacktrace:\n"));
  }
}

}  // namespace
}  // namespace jwtalk
