/*
 * Counts collect in the process-wide StatConfig store, and FlushStatFile adds them to the file
 * named by "run.stat-file-path" in AppConfig. A successful flush empties the "stat." and "info."
 * branches, so the next interval starts from zero; a failed one keeps the counts for a later try.
 * The tests fill the store, flush, and then read the file back through a separate ConfigImpl. Add
 * puts its key under "stat." by itself, while SetValue takes the full key.
 */
#include "config/stat_config.h"

#include "platform/named_mutex.h"
#include "scoped_xdg_folder.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace jwbase {
namespace {

using Entries = std::map<std::string, std::string>;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// The statistics file in a folder of the test's own; the process-wide stores start and end empty.
class StatFile : public ::testing::Test {
 protected:
  void SetUp() override {
    StatConfig().Clear();
    AppConfig().SetValue("run.stat-file-path", path_);
  }
  void TearDown() override {
    StatConfig().Clear();
    AppConfig().Clear();
  }

  Entries FileEntries() const {
    ConfigImpl file;
    // A non-fatal check, because the fatal ASSERT form cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(file.Load(path_));
    return file.Entries();
  }
  Entries StoreBranch(const char* prefix) const {
    Entries out;
    return StatConfig().GetBranch(prefix, out);
  }

  config_testing::ScopedXdgFolder runtime_{"XDG_RUNTIME_DIR"};
  testing_support::TempDir dir_;
  // Initialised from dir_, so it must stay declared below it.
  std::string path_ = (dir_ / "main.stat").string();
};

TEST_F(StatFile, AddsTheIntervalToTheFileAndStartsAgainFromZero) {
  testing_support::CopyFixture(testing_support::FixturePath("config/main.stat"), dir_.path());
  StatConfig().Add("100110", 3);
  StatConfig().Add("100111", 4);
  StatConfig().SetValue("info.os", "Linux 6.6");
  ASSERT_TRUE(FlushStatFile(2000));
  const Entries expected = {{"info.os", "Linux 6.6"},  // the interval's info value replaces
                            {"other.keep", "1"},       // branches of other writers stay
                            {"stat.100110", "8"},      // 5 in the file + 3
                            {"stat.100111", "4"},      // only in memory
                            {"stat.100153", "2"}};     // only in the file
  EXPECT_EQ(FileEntries(), expected);
  EXPECT_TRUE(StoreBranch("stat.").empty());
  EXPECT_TRUE(StoreBranch("info.").empty());
}

TEST_F(StatFile, AHostileCountInTheFileStaysAtItsLimit) {
  // The file already holds the int64 maximum, so the merge has to clamp just as Add does in
  // memory; wrapping would write a negative count.
  testing_support::WriteFileBytes(path_, "stat\n{\n    100110 9223372036854775807\n}\n");
  StatConfig().Add("100110", 5);
  ASSERT_TRUE(FlushStatFile(2000));
  EXPECT_EQ(FileEntries(), (Entries{{"stat.100110", "9223372036854775807"}}));
}

TEST_F(StatFile, StartsANewFileWithTheIntervalsCounts) {
  StatConfig().Add("100110", 3);
  ASSERT_TRUE(FlushStatFile(2000));
  EXPECT_EQ(ReadFileBytes(path_), "stat\n{\n    100110 3\n}\n");
}

TEST_F(StatFile, ReplacesABrokenFile) {
  // The closing brace is missing, so the file does not load. Its 5 is given up: the result is 3,
  // not 8.
  WriteFileBytes(path_, "stat\n{\n    100110 5\n");
  StatConfig().Add("100110", 3);
  ASSERT_TRUE(FlushStatFile(2000));
  EXPECT_EQ(FileEntries(), (Entries{{"stat.100110", "3"}}));
}

TEST_F(StatFile, KeepsTheCountsWhenTheFileCannotBeWritten) {
  // The parent folder does not exist and the flush does not create it, which makes the write fail.
  path_ = (dir_ / "not-yet" / "main.stat").string();
  AppConfig().SetValue("run.stat-file-path", path_);
  StatConfig().Add("100110", 3);
  StatConfig().SetValue("info.os", "Linux");
  EXPECT_FALSE(FlushStatFile(2000));
  EXPECT_EQ(StoreBranch("stat."), (Entries{{"stat.100110", "3"}}));

  std::filesystem::create_directory(dir_ / "not-yet");
  StatConfig().Add("100110", 1);
  ASSERT_TRUE(FlushStatFile(2000));
  // The kept 3 and the later 1 arrive together as 4, and the info value from the failed interval
  // is written too.
  EXPECT_EQ(FileEntries(), (Entries{{"info.os", "Linux"}, {"stat.100110", "4"}}));
}

TEST_F(StatFile, WritesTheLastIntervalWhenTheApplicationEnds) {
  {
    int argc = 1;
    char name[] = "zarn";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // No flush is called here; leaving the block destroys the application object, and that has to
    // write the counts.
    StatConfig().Add("100110", 3);
  }
  EXPECT_EQ(FileEntries(), (Entries{{"stat.100110", "3"}}));
}

TEST_F(StatFile, WritesNothingWithoutAFilePath) {
  // SetUp has stored a path, so it must be cleared again to get the case without one.
  AppConfig().Clear();
  StatConfig().Add("100110", 3);
  EXPECT_FALSE(FlushStatFile(2000));
  EXPECT_EQ(StoreBranch("stat."), (Entries{{"stat.100110", "3"}}));
}

TEST_F(StatFile, GivesUpWhileAnotherHolderHasTheFile) {
  platform::NamedMutex other_holder(kStatFileMutexName);
  ASSERT_TRUE(other_holder.Create());
  StatConfig().Add("100110", 3);
  // The mutex stays taken for the whole test, so the flush must return once its short wait is
  // over, without touching the file or the counts.
  EXPECT_FALSE(FlushStatFile(50));
  EXPECT_EQ(StoreBranch("stat."), (Entries{{"stat.100110", "3"}}));
  EXPECT_FALSE(std::filesystem::exists(path_));
}

// Several client processes count and flush into the one file at the same moment: under the
// named mutex no interval is lost or counted twice.
TEST_F(StatFile, ProcessesFlushingAtOnceAddUpEveryCount) {
  constexpr int kProcesses = 3;
  constexpr int kRounds = 25;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      // A pipe reports its end only when all write ends are closed, so a child that kept its own
      // copy would block in the read below for good.
      close(go[1]);
      char start;
      (void)!read(go[0], &start, 1);  // every process starts when the pipe closes
      bool all_saved = true;
      for (int round = 0; round < kRounds; ++round) {
        StatConfig().Add("100110", 1);
        StatConfig().Add("100111", 2);
        // The flush stands on the left of && so that it still runs in each round after one has
        // failed.
        all_saved = FlushStatFile(-1) && all_saved;
      }
      // Leaves without running destructors, so a child neither removes the folder it shares with
      // the parent nor goes on with the tests.
      _exit(all_saved ? 0 : 1);
    }
    children.push_back(child);
  }
  close(go[0]);
  close(go[1]);
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // 3 processes times 25 rounds give 75 for the first key and, at 2 per round, 150 for the second.
  const Entries expected = {{"stat.100110", std::to_string(kProcesses * kRounds)},
                            {"stat.100111", std::to_string(2 * kProcesses * kRounds)}};
  EXPECT_EQ(FileEntries(), expected);
}

TEST(StatConfigImpl, CountsUnderTheStatBranchAlsoFromOtherThreads) {
  int argc = 1;
  char name[] = "zarn";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  StatConfigImpl stats;
  stats.Add("100110", 1);
  // The posted 2 joins the direct 1 under the same "stat." key, so both ways of counting must add
  // the branch name.
  std::thread([&stats] { stats.PostAdd("100110", 2); }).join();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&stats] { return stats.GetString("stat.100110") == "3"; }, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace jwbase
