/*
 * Runs the built updater as a separate process and checks the program folder, the status and the
 * program started afterwards. Some tests go through a start-up in a forked child, which hands the
 * package over and exits; others put a package in place and run the updater directly. The started
 * script writes to the record file, which the tests poll. A later ApplyPendingUpdate in the test
 * process plays the next start, where leftovers are tidied away.
 */
#include "update/updater.h"

#include "support/wait_until.h"
#include "update/auto_update.h"
#include "update/update_folder.h"
#include "update_test_env.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace update {
namespace {

namespace fs = std::filesystem;
using update_test::TestInstall;

// The running version stays 1.127 here even when 1.128 is already installed, so a false result in
// a later call does not come from the version being current.
AutoUpdate StartUpUpdate(const TestInstall& install) {
  return AutoUpdate("Zarn", "1.127", install.base_folder(),
                    {install.program_folder(), "zarn", install.key().public_base64()});
}

// Start-up in a process of its own that ends once the updater runs, as the program does.
bool StartUpInChild(const TestInstall& install) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(StartUpUpdate(install).ApplyPendingUpdate() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // True only if the child ended normally and ApplyPendingUpdate returned true there. The updater
  // may still be at work at this point.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Waits for at least that many lines; callers compare the exact content afterwards, so a surplus
// line still shows up.
bool WaitForRecordLines(const TestInstall& install, std::size_t count) {
  return testing_support::WaitUntil([&] { return install.RecordLines().size() >= count; },
                                    std::chrono::seconds(60));
}

// Sets an environment variable for one scope, and processes started meanwhile inherit it. A null
// value sets nothing. The end of the scope unsets the variable and does not bring back an earlier
// value, and the name is kept as a pointer, so it must outlive the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (value != nullptr) {
      ::setenv(name, value, 1);
    }
  }
  ~ScopedVariable() { ::unsetenv(name_); }

 private:
  const char* name_;
};

TEST(Updater, AppliesASignedPackageAndStartsTheNewVersion) {
  const TestInstall install;
  update_test::WriteSignedProgramPackage(install.update_folder() / "complete_1.128.mar", "1.128",
                                         install.record(), install.key());
  ASSERT_TRUE(StartUpInChild(install));
  ASSERT_TRUE(WaitForRecordLines(install, 1));
  EXPECT_EQ(install.RecordLines(), std::vector<std::string>{"1.128 relaunch=1"});
  EXPECT_EQ(install.InstalledVersion(), "1.128");
  EXPECT_EQ(install.StatusText(), "succeeded\n");
  EXPECT_TRUE(fs::exists(install.program_folder() / "data/version.txt"));
  // The mode comes from the archive entry, whose default is 0100644.
  EXPECT_EQ(fs::status(install.program_folder() / "data/version.txt").permissions(),
            fs::perms(0644));
  // The new program writes its line while the updater may still be finishing, so the leftovers are
  // examined only after no process names the update folder.
  ASSERT_TRUE(update_test::WaitUntilNoProcessMentions(install.update_folder().string()));
  EXPECT_TRUE(fs::exists(NewTreePath(install.program_folder())));  // the old tree, until...

  // ...the relaunched program's start, which tidies up after the run.
  const ScopedVariable relaunched(kRelaunchVariable, "1");
  EXPECT_FALSE(StartUpUpdate(install).ApplyPendingUpdate());
  EXPECT_FALSE(fs::exists(NewTreePath(install.program_folder())));
  EXPECT_FALSE(fs::exists(install.update_folder() / "update.mar"));
  // After a success the status remains; a failed run's status is removed at this same point, as
  // the refusal test below checks.
  EXPECT_TRUE(fs::exists(install.update_folder() / "update.status"));
}

// The updater killed at each step: the next start finds a complete program, never a mix, and
// the package is not handed over again.
TEST(Updater, AnInterruptedRunLeavesAWholeProgram) {
  struct Case {
    const char* step;
    bool without_exchange;
    const char* version_after;
  };
  // The exchange is the turning point: a kill before it leaves 1.127, a kill at it leaves 1.128.
  // The "rename" step is tried only with the exchange turned off, where the swap takes two renames
  // and can be cut in between.
  const Case cases[] = {
      {"copy", false, "1.127"},     {"unpack", false, "1.127"},  {"rename", true, "1.127"},
      {"exchange", false, "1.128"}, {"exchange", true, "1.128"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + (c.without_exchange ? " (two renames)" : ""));
    const TestInstall install;
    update_test::WriteSignedProgramPackage(install.update_folder() / "complete_1.128.mar", "1.128",
                                           install.record(), install.key());
    {
      // Both variables reach the updater through the forked child. The block ends before the next
      // start is played, so nothing after it is told to stop early.
      const ScopedVariable kill_at("ZARN_UPDATE_TEST_KILL_AT", c.step);
      const ScopedVariable no_exchange("ZARN_UPDATE_TEST_NO_EXCHANGE",
                                       c.without_exchange ? "1" : nullptr);
      ASSERT_TRUE(StartUpInChild(install));
      // StartUpInChild returns once the updater is started, so the folders may be inspected only
      // when that process has gone.
      ASSERT_TRUE(update_test::WaitUntilNoProcessMentions(install.update_folder().string()));
    }
    EXPECT_TRUE(install.RecordLines().empty());  // killed: nothing was started
    // Cut between the two renames, the program folder is missing until the next updater run
    // puts it back.
    EXPECT_EQ(RecoverInterruptedExchange(install.program_folder()),
              std::string(c.step) == "rename");
    // In the "rename" case this start finds a program folder only because the recovery call above
    // has put it back. The same call also tidies the leftover trees that the next checks look for.
    EXPECT_FALSE(StartUpUpdate(install).ApplyPendingUpdate());  // not handed over twice
    EXPECT_EQ(install.InstalledVersion(), c.version_after);
    EXPECT_FALSE(fs::exists(NewTreePath(install.program_folder())));
    EXPECT_FALSE(fs::exists(OldTreePath(install.program_folder())));
    for (const auto& entry : fs::directory_iterator(install.update_folder())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with("updater."))
          << entry.path();  // no copy of the package is left behind
    }
    // Running the installed script shows that it is complete and executable. Started by hand it
    // gets no relaunch variable, hence the empty value in the record.
    EXPECT_EQ(update_test::RunAndWait(install.program_folder() / "zarn", {}), 0);
    EXPECT_EQ(install.RecordLines(),
              std::vector<std::string>{std::string(c.version_after) + " relaunch="});
  }
}

TEST(Updater, RefusesHostilePackagesAndStartsTheOldVersion) {
  // The new program would write to a record outside the install, as no install exists yet when the
  // table is built. The record checked below therefore shows only what the old program wrote.
  const std::string program =
      update_test::ProgramScript("1.128", std::filesystem::temp_directory_path() / "never");
  struct Case {
    const char* what;
    std::vector<update_test::ZipEntry> entries;
    const char* reason;
  };
  // The oversized entry is 268,435,457 bytes, one more than 256 MiB. The names "../x" and
  // "data/../../x" both resolve to an x beside the folder they are unpacked into.
  const Case cases[] = {
      {"parent name", {{"zarn", program, 0100755}, {"../x", "x"}}, "unsafe entry name: ../x"},
      {"inner parent", {{"zarn", program, 0100755}, {"data/../../x", "x"}}, "unsafe entry name"},
      {"absolute name", {{"zarn", program, 0100755}, {"/etc/x", "x"}}, "unsafe entry name: /etc/x"},
      {"link", {{"zarn", program, 0100755}, {"lib", "/etc", 0120777}}, "not a regular file"},
      {"device", {{"zarn", program, 0100755}, {"null", "", 0020666}}, "not a regular file"},
      {"oversized entry",
       {{"zarn", program, 0100755}, {"big", "", 0100644, (std::uint64_t{256} << 20) + 1}},
       "entry too large: big"},
      {"no program", {{"readme", "x"}}, "no program zarn"},
      {"truncated", {{"zarn", program, 0100755}, {"data.bin", std::string(4096, 'd')}}, "package"},
      {"bad signature", {{"zarn", program, 0100755}}, "signature"},
      {"no package", {}, "the package cannot be copied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TestInstall install;
    // The package goes straight under the handed-over name. ApplyPendingUpdate would already drop
    // a badly signed one, and here the updater's own checks have to answer.
    const fs::path handed = install.update_folder() / kHandedPackage;
    if (!c.entries.empty()) {
      update_test::WriteZip(handed, c.entries);
      if (std::string(c.what) == "truncated") {
        // Cutting comes before signing, so the signature fits the shortened file and the refusal
        // must come from reading the archive, whose directory stood at the end.
        fs::resize_file(handed, fs::file_size(handed) / 2);
      }
      update_test::SignFile(handed, install.key());
    }
    if (std::string(c.what) == "bad signature") {
      // The reverse order: the archive changes after signing, so the signature check has to refuse
      // it.
      std::ofstream(handed, std::ios::app) << "changed after signing";
    }
    // An id whose process has already ended leaves the updater no running program to wait for. The
    // public key comes in through the environment.
    const int status = update_test::RunAndWait(
        install.program_folder() / "zarn-update",
        {install.update_folder().string(), std::to_string(update_test::EndedPid()),
         install.program_folder().string(), "zarn", "off"},
        {"ZARN_UPDATE_PUBLIC_KEY=" + install.key().public_base64()});
    // Exit code 1 means a run that failed; wrong arguments give 2, as the last test shows.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    ASSERT_TRUE(WaitForRecordLines(install, 1));
    EXPECT_EQ(install.RecordLines(), std::vector<std::string>{"1.127 relaunch=1"});
    EXPECT_EQ(install.InstalledVersion(), "1.127");
    EXPECT_TRUE(install.StatusText().starts_with("failed: ")) << install.StatusText();
    // Reasons are compared as part of the text, so "unsafe entry name" fits whatever name follows
    // it.
    EXPECT_NE(install.StatusText().find(c.reason), std::string::npos) << install.StatusText();
    EXPECT_FALSE(fs::exists(NewTreePath(install.program_folder())));
    EXPECT_FALSE(fs::exists(install.program_folder().parent_path() / "x"));
    // The failed run's files go at the relaunched start.
    const ScopedVariable relaunched(kRelaunchVariable, "1");
    EXPECT_FALSE(StartUpUpdate(install).ApplyPendingUpdate());
    EXPECT_FALSE(fs::exists(install.update_folder() / "update.status"));
    EXPECT_FALSE(fs::exists(handed));
  }
}

TEST(Updater, WrongArgumentsAreRefused) {
  const TestInstall install;
  const fs::path updater = install.program_folder() / "zarn-update";
  // Each list breaks one rule: nothing at all, four arguments where five are needed, a process id
  // that is not a number, a program name with a path in it, and "on" where the runs above pass
  // "off".
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{},
                                             {"a", "12", "b", "zarn"},
                                             {"a", "x12", "b", "zarn", "off"},
                                             {"a", "12", "b", "../zarn", "off"},
                                             {"a", "12", "b", "zarn", "on"}}) {
    const int status = update_test::RunAndWait(updater, arguments);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << arguments.size();
  }
}

}  // namespace
}  // namespace update
