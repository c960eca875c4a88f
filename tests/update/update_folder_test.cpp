/*
 * Exercises the choice of a package from an update folder, the clean-up after a run, the check
 * that a program folder can be replaced, and the hand-over at start-up. The tests lay out small
 * folder trees in temporary directories, make the call and then look at which files are left.
 * Packages are real signed archives only in the start-up tests; for the other two folder tests
 * files holding a single letter do, since the expected results depend on names and on the status
 * text.
 */
#include "update/update_folder.h"

#include "support/temp_dir.h"
#include "update/auto_update.h"
#include "update_test_env.h"

#include <gtest/gtest.h>

#include <fstream>

namespace update {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(UpdateFolder, FindsThePackageToApply) {
  struct Case {
    std::vector<const char*> files;
    const char* chosen;
  };
  // The running version is 1.127. A partial package that starts from it wins even over
  // complete_1.200, and of two such partials the one leading to 1.130 wins. A partial from 1.126
  // is passed over. Versions compare by number: 1.128 beats 1.99, although as text "1.99" would
  // sort later. Names with a further suffix or without a usable version give "".
  const Case cases[] = {
      {{"partial_1.127_1.130.mar", "partial_1.127_1.129.mar", "complete_1.200.mar"},
       "partial_1.127_1.130.mar"},
      {{"partial_1.126_1.128.mar", "complete_1.128.mar"}, "complete_1.128.mar"},
      {{"complete_1.128.mar", "complete_1.130.mar", "complete_1.129.mar"}, "complete_1.130.mar"},
      {{"complete_1.99.mar", "complete_1.128.mar"}, "complete_1.128.mar"},
      {{"complete_1.128.mar.part", "complete_1.128.mar.sig", "complete.mar", "full_1.2.mar"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    const testing_support::TempDir temp;
    for (const char* file : c.files) {
      Touch(temp / file);
    }
    EXPECT_EQ(FindUpdatePackage(temp.path(), "1.127"), c.chosen) << c.files.size();
  }
}

TEST(UpdateFolder, CleanupAfterAFailedRunOnly) {
  for (const bool succeeded : {true, false}) {
    const testing_support::TempDir temp;
    for (const char* file : {"update.mar", "update.mar.sig", "update.manifest", "update.log",
                             "status.complete_1.128", "complete_1.129.mar"}) {
      Touch(temp / file);
    }
    // The first word of the status decides how much goes. The handed-over package and its
    // signature are removed either way, while the status, manifest, log and marker survive only a
    // success. A package still waiting, here complete_1.129.mar, is kept in both runs.
    std::ofstream(temp / "update.status") << (succeeded ? "succeeded\n" : "failed: no space\n");
    CleanupAfterUpdate(temp.path());
    EXPECT_FALSE(fs::exists(temp / "update.mar"));
    EXPECT_FALSE(fs::exists(temp / "update.mar.sig"));
    for (const char* file :
         {"update.status", "update.manifest", "update.log", "status.complete_1.128"}) {
      EXPECT_EQ(fs::exists(temp / file), succeeded) << file;
    }
    EXPECT_TRUE(fs::exists(temp / "complete_1.129.mar"));
  }
}

TEST(UpdateFolder, OnlyAFolderTheUserOwnsUpdatesItself) {
  const testing_support::TempDir temp;
  fs::create_directories(temp / "build/bin");
  fs::create_directories(temp / "locked/bin");
  // Here bin itself stays writable and only its parent gets locked. Swapping a folder by renaming
  // needs write access to the parent, so this must be refused too.
  fs::create_directories(temp / "root/bin");
  fs::permissions(temp / "locked/bin", fs::perms(0555));
  fs::permissions(temp / "root", fs::perms(0555));  // a package manager's tree
  EXPECT_TRUE(CanUpdateItself(temp / "build/bin"));
  EXPECT_FALSE(CanUpdateItself(temp / "locked/bin"));
  EXPECT_FALSE(CanUpdateItself(temp / "root/bin"));
  EXPECT_FALSE(CanUpdateItself("/usr/bin"));
  EXPECT_FALSE(CanUpdateItself(temp / "missing"));
  // Write access comes back before the temporary folder is removed, because deleting root/bin
  // needs write permission on root.
  fs::permissions(temp / "locked/bin", fs::perms(0755));
  fs::permissions(temp / "root", fs::perms(0755));
}

// The choice at start-up, on an install without its updater: a chosen package is moved to
// "update.mar" and marked, whatever happens next.
TEST(UpdateFolder, ApplyPendingUpdateChoosesOnlyANewerSignedPackage) {
  struct Case {
    const char* what;
    const char* package;
    bool marked_before;
    bool bad_signature;
    bool handed_over;
    bool package_kept;
  };
  const Case cases[] = {
      {"newer", "complete_1.128.mar", false, false, true, false},
      {"own version", "complete_1.127.mar", false, false, false, true},
      {"replayed older", "complete_1.99.mar", false, false, false, true},
      {"other from-version", "partial_1.126_1.128.mar", false, false, false, true},
      {"handed over before", "complete_1.128.mar", true, false, false, false},
      {"bad signature", "complete_1.128.mar", false, true, false, false},
  };
  for (const Case& c : cases) {
    const update_test::TestInstall install;
    fs::remove(install.program_folder() / "zarn-update");
    const fs::path package = install.update_folder() / c.package;
    // The content is the same 1.128 program in every case, so the outcome hangs on the file name,
    // the marker and the signature.
    update_test::WriteSignedProgramPackage(package, "1.128", install.record(), install.key());
    if (c.bad_signature) {
      // Bytes added after signing change the file's digest, so the signature beside it no longer
      // matches.
      std::ofstream(package, std::ios::app) << "tail";
    }
    // Only the last extension is dropped: complete_1.128.mar gives the marker
    // status.complete_1.128.
    const std::string stem = fs::path(c.package).stem().string();
    if (c.marked_before) {
      Touch(install.update_folder() / ("status." + stem));
    }
    AutoUpdate update("Zarn", "1.127", install.base_folder(),
                      {install.program_folder(), "zarn", install.key().public_base64()});
    EXPECT_FALSE(update.ApplyPendingUpdate()) << c.what;  // no updater to start
    EXPECT_EQ(fs::exists(install.update_folder() / "update.mar"), c.handed_over) << c.what;
    EXPECT_EQ(fs::exists(install.update_folder() / "update.mar.sig"), c.handed_over) << c.what;
    // A package neither handed over nor kept has been deleted, as with a bad signature or an
    // earlier hand-over. One that merely does not fit the running version stays.
    EXPECT_EQ(fs::exists(package), c.package_kept) << c.what;
    EXPECT_EQ(fs::exists(install.update_folder() / ("status." + stem)),
              c.handed_over || c.marked_before)
        << c.what;
  }
}

TEST(UpdateFolder, NothingIsAppliedWithoutAKeyOrToAFolderThatCannotUpdateItself) {
  const update_test::TestInstall install;
  const fs::path package = install.update_folder() / "complete_1.128.mar";
  // The package is the same as in the "newer" case above, so only the empty key and then the
  // read-only program folder can hold it back.
  update_test::WriteSignedProgramPackage(package, "1.128", install.record(), install.key());
  AutoUpdate keyless("Zarn", "1.127", install.base_folder(),
                     {install.program_folder(), "zarn", ""});
  EXPECT_FALSE(keyless.ApplyPendingUpdate());
  fs::permissions(install.program_folder(), fs::perms(0555));
  AutoUpdate locked("Zarn", "1.127", install.base_folder(),
                    {install.program_folder(), "zarn", install.key().public_base64()});
  EXPECT_FALSE(locked.ApplyPendingUpdate());
  fs::permissions(install.program_folder(), fs::perms(0755));
  EXPECT_TRUE(fs::exists(package));
  EXPECT_FALSE(fs::exists(install.update_folder() / "update.mar"));
}

}  // namespace
}  // namespace update
