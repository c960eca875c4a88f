/*
 * Checks how CheckVersionRecord keeps a comma-separated version history in the user's INI record,
 * falling back on a record in the program folder. Each table row writes the input files, makes the
 * call with a fresh configuration, and compares the return value, the file's bytes and
 * main.version. The last test makes the write fail and expects the old file to survive.
 */
#include "app/version_record.h"

#include "config/config_impl.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

namespace jwtalk {
namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

TEST(CheckVersionRecord, KeepsTheHistoryAndRaisesTheFlagOnlyForAnOlderLastVersion) {
  struct Case {
    const char* name;
    const char* user_record;     // null: no file
    const char* program_record;  // null: no file
    const char* written;         // null: the user's record stays as it was
    bool updated;
    const char* version;  // expected "main.version"; null: unset
  };
  // Versions compare as decimal numbers: 1.120 is older than 1.127, so 1.127 is appended and the
  // flag raised, while 1.2 counts as larger and the record stays as it is.
  const Case cases[] = {
      {"no record anywhere", nullptr, nullptr, "[Version]\nCurversion=1.127\n", false, nullptr},
      {"an older version", "[Version]\nVersion=1.120\nSubver=3\nCurversion=1.120\n", nullptr,
       "[Version]\nVersion=1.120\nSubver=3\nCurversion=1.120,1.127\n", true, "1.120"},
      {"a trailing comma", "[Version]\nVersion=1\nSubver=3\nCurversion=1.127,\n", nullptr, nullptr,
       false, "1"},
      {"a larger number", "[Version]\nVersion=1\nSubver=3\nCurversion=1.2\n", nullptr, nullptr,
       false, "1"},
      {"a last part that is no number", "[Version]\nVersion=1\nSubver=3\nCurversion=1.1,beta\n",
       nullptr, nullptr, false, "1"},
      {"an import from the program folder", "[Version]\nSubver=3\n", "Version = 1.100\nSubver=2\n",
       "[Version]\nSubver=2\nVersion=1.100\nCurversion=1.100,1.127\n", true, "1.100"},
      {"an unparsable record", "[Version\n", "Version=1.100\n",
       "[Version]\nVersion=1.100\nCurversion=1.100,1.127\n", true, "1.100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    const auto user = dir / "info.ini";
    const auto program = dir / "bin-info.ini";
    if (c.user_record != nullptr) {
      WriteFileBytes(user, c.user_record);
    }
    if (c.program_record != nullptr) {
      WriteFileBytes(program, c.program_record);
    }
    jwbase::ConfigImpl config;
    EXPECT_EQ(CheckVersionRecord(user.string(), program.string(), config), c.updated);
    if (c.written != nullptr) {
      // Compared byte by byte, so key order and spacing count: "Version = 1.100" from the program
      // folder must come out as "Version=1.100".
      EXPECT_EQ(ReadFileBytes(user), c.written);
    } else {
      // A row whose written text is null therefore needs a user record to compare with.
      EXPECT_EQ(ReadFileBytes(user), c.user_record);
    }
    EXPECT_EQ(config.Contains("main.version"), c.version != nullptr);
    if (c.version != nullptr) {
      EXPECT_EQ(config.GetString("main.version"), c.version);
    }
  }
}

TEST(CheckVersionRecord, KeepsTheOldRecordWhenTheNewOneCannotBeWritten) {
  testing_support::TempDir dir;
  const auto user = dir / "info.ini";
  const std::string old_record = "[Version]\nCurversion=1.120\n";
  WriteFileBytes(user, old_record);
  // Files of this process may not grow past 16 bytes while the record is written.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit fails
  // with an error that the code under test can handle.
  const auto previous_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit drops, so it can be raised again without privileges. The new record cannot
  // fit: "[Version]" with its line end takes 10 bytes and "Curversion=" another 11.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  jwbase::ConfigImpl config;
  const bool updated = CheckVersionRecord(user.string(), (dir / "none.ini").string(), config);
  // The limit holds for the whole process, so it is lifted before the checks, whose output may go
  // to a file.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous_handler);

  // The flag tells that the last version was older, whether or not the record could be saved.
  EXPECT_TRUE(updated);
  EXPECT_EQ(ReadFileBytes(user), old_record);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left behind
}

}  // namespace
}  // namespace jwtalk
