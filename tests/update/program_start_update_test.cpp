// The built program itself at start-up: a package waiting in its profile is handed to the
// shipped updater before any window, and only a sound one replaces the running version.

#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "update/updater_launch.h"
#include "update_test_env.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>

namespace update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The build's own zarn and zarn-update installed in a folder the user owns, and a profile of
// their own whose service settings trust the test's key.
class ProgramInstall {
 public:
  ProgramInstall() {
    fs::create_directories(program_folder());
    fs::create_directories(update_folder());
    for (const char* folder : {"config", "cache", "state"}) {
      fs::create_directories(temp_ / folder);
    }
    // A link, not a copy: the sanitized program is hundreds of megabytes. It finds its folder
    // by the name it was started by, so it runs from here.
    const fs::path built = fs::path(ZARN_BUILD_DIR) / "bin";
    std::error_code error;
    fs::create_hard_link(built / "zarn", program(), error);
    if (error) {
      fs::copy_file(built / "zarn", program());
    }
    fs::copy_file(built / "zarn-update", program_folder() / "zarn-update");
    std::ofstream(temp_ / "data/Zarn/mainsys.conf")
        << "service\n{\n    update_public_key \"" << key_.public_base64()
        << "\"\n    update_server \"https://127.0.0.1:9/update/\"\n}\n";
  }

  // A test that stopped half-way leaves no program of this install running: the updater starts
  // it detached, so it would outlive the test.
  ~ProgramInstall() {
    if (const std::optional<pid_t> left = RunningProgram()) {
      ::kill(*left, SIGKILL);
      (void)testing_support::WaitUntil([&] { return !RunningProgram(); }, 10s);
    }
  }
  ProgramInstall(const ProgramInstall&) = delete;
  ProgramInstall& operator=(const ProgramInstall&) = delete;

  [[nodiscard]] fs::path program_folder() const { return temp_ / "app"; }
  [[nodiscard]] fs::path program() const { return program_folder() / "zarn"; }
  [[nodiscard]] fs::path update_folder() const { return temp_ / "data/Zarn/Zarn"; }
  [[nodiscard]] fs::path record() const { return temp_ / "record.txt"; }
  [[nodiscard]] const update_test::SigningKey& key() const { return key_; }

  // Starts the installed program as a user would, in this profile.
  [[nodiscard]] pid_t Start() const {
    return SpawnDetached(program(), {},
                         {"XDG_DATA_HOME=" + (temp_ / "data").string(),
                          "XDG_CONFIG_HOME=" + (temp_ / "config").string(),
                          "XDG_CACHE_HOME=" + (temp_ / "cache").string(),
                          "XDG_STATE_HOME=" + (temp_ / "state").string()});
  }

  // The installed program is still the built one, not a script of a package.
  [[nodiscard]] bool ProgramIsTheBuiltOne() const {
    std::ifstream in(program(), std::ios::binary);
    char magic[4] = {};
    in.read(magic, sizeof magic);
    return std::string(magic, sizeof magic) == "\177ELF";
  }

  // A process that runs the installed program's file (the old version: the new one is a
  // script), if one runs.
  [[nodiscard]] std::optional<pid_t> RunningProgram() const {
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
      std::error_code unreadable;
      if (fs::read_symlink(it->path() / "exe", unreadable) == program()) {
        return static_cast<pid_t>(std::stoi(it->path().filename().string()));
      }
    }
    return std::nullopt;
  }

  // What the program's process `pid` has logged so far.
  [[nodiscard]] std::string LogOf(pid_t pid) const {
    const std::string name = "vezozoz." + std::to_string(pid) + ".log";
    std::error_code error;
    for (fs::recursive_directory_iterator it(temp_.path(), error), end; !error && it != end;
         it.increment(error)) {
      if (it->path().filename() == name) {
        return ReadText(it->path());
      }
    }
    return {};
  }

 private:
  testing_support::TempDir temp_;
  update_test::SigningKey key_;
};

// Whether the process was started by the updater (with the relaunch variable set).
bool Relaunched(pid_t pid) {
  const std::string environment = ReadText("/proc/" + std::to_string(pid) + "/environ");
  return environment.find(std::string("MOZ_LAUNCHED_CHILD=1") + '\0') != std::string::npos;
}

// Ends the old version the test left running, and waits until it has gone.
void EndProgram(const ProgramInstall& install, pid_t pid, pid_t own_child) {
  ::kill(pid, SIGTERM);
  if (pid == own_child) {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(testing_support::WaitUntil([&] { return !install.RunningProgram(); }, 60s));
}

TEST(ProgramStartUpdate, ASignedPackageIsSwappedInAndTheNewVersionStarts) {
  const ProgramInstall install;
  const fs::path package = install.update_folder() / "complete_1.128.mar";
  update_test::WriteSignedProgramPackage(package, "1.128", install.record(), install.key());

  const pid_t started = install.Start();
  ASSERT_GT(started, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(started, &status, 0), started);
  // It handed the package over and ended, before any window and before saving anything.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // The new version has written its whole line.
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        const std::string text = ReadText(install.record());
        return !text.empty() && text.back() == '\n';
      },
      120s));
  EXPECT_EQ(ReadText(install.record()), "1.128 relaunch=1\n");
  EXPECT_EQ(ReadText(install.program_folder() / "data/version.txt"), "1.128");
  EXPECT_EQ(ReadText(install.update_folder() / "update.status"), "succeeded\n");
  EXPECT_FALSE(fs::exists(package));
}

// Each bad package is refused, by the program or by the updater, and the version that was
// installed goes on running.
TEST(ProgramStartUpdate, ABadPackageLeavesTheInstalledVersionRunning) {
  struct Case {
    const char* what;
    bool signed_by_the_key;
    std::vector<update_test::ZipEntry> entries;
    bool handed_over;  // the program hands it to the updater, which refuses it
  };
  const std::vector<Case> cases = {
      {"signed by another key", false, {{"zarn", "#!/bin/sh\n", 0100755}}, false},
      {"an entry outside the folder",
       true,
       {{"zarn", "#!/bin/sh\n", 0100755}, {"../escaped", "x"}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramInstall install;
    const fs::path package = install.update_folder() / "complete_1.128.mar";
    update_test::WriteZip(package, c.entries);
    const update_test::SigningKey other;
    update_test::SignFile(package, c.signed_by_the_key ? install.key() : other);

    const pid_t started = install.Start();
    ASSERT_GT(started, 0);
    if (c.handed_over) {
      int status = 0;
      ASSERT_EQ(::waitpid(started, &status, 0), started);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::optional<pid_t> running;
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] {
          running = install.RunningProgram();
          return running && !fs::exists(package);
        },
        120s));
    // The same program goes on, or the updater started it again after refusing the package.
    EXPECT_EQ(*running == started, !c.handed_over);
    EXPECT_EQ(Relaunched(*running), c.handed_over);
    // It has come past the update and shows its window, and it still runs.
    EXPECT_TRUE(testing_support::WaitUntil(
        [&] { return install.LogOf(*running).find("ShowMainWindow") != std::string::npos; }, 120s))
        << install.LogOf(*running);
    EXPECT_EQ(install.RunningProgram(), running);
    EXPECT_TRUE(install.ProgramIsTheBuiltOne());
    EXPECT_FALSE(fs::exists(install.program_folder() / "escaped"));
    EXPECT_FALSE(fs::exists(install.program_folder().parent_path() / "escaped"));
    // What a failed run left (the handed package, the updater's status) went at that start.
    EXPECT_FALSE(fs::exists(install.update_folder() / "update.mar"));
    EXPECT_FALSE(fs::exists(install.update_folder() / "update.status"));
    EndProgram(install, *running, started);
  }
}

}  // namespace
}  // namespace update
