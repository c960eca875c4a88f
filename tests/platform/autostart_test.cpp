/*
 * Checks how autostart entries are written, looked up and removed as desktop files. The fixture
 * keeps a user and a system configuration folder side by side in one temporary folder. Tests put
 * system entries there directly, call the platform functions, and compare IsAutostartSet with the
 * text left on disk. The last test needs no folders and checks only how a command becomes an Exec
 * line.
 */
#include "platform/autostart.h"

#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Points the XDG configuration folders at a fresh temporary folder for one test.
class AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (dir_ / "user").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir_ / "system").c_str(), 1);
  }
  void TearDown() override {
    // The variables are unset rather than put back, so code that runs later in this process finds
    // neither of them.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CONFIG_DIRS");
  }
  void WriteSystemEntry(const std::string& text) {
    std::filesystem::create_directories(dir_ / "system" / "autostart");
    testing_support::WriteFileBytes(dir_ / "system" / "autostart" / "zarn.desktop", text);
  }

  // GoogleTest makes a new fixture object for each test, so no entry is left over from the test
  // before.
  testing_support::TempDir dir_;
};

TEST_F(AutostartTest, WritesAQuotedProgramPathFollowedByTheBackgroundOption) {
  EXPECT_FALSE(platform::IsAutostartSet("zarn"));
  ASSERT_TRUE(platform::SetAutostart("zarn", {"/opt/my apps/zarn", "/background"}));
  EXPECT_TRUE(platform::IsAutostartSet("zarn"));
  const std::string text =
      testing_support::ReadFileBytes(dir_ / "user" / "autostart" / "zarn.desktop");
  // The line breaks at both ends pin the whole line: the path is quoted for its blank, the option
  // stays bare, and nothing follows it.
  EXPECT_NE(text.find("\nExec=\"/opt/my apps/zarn\" /background\n"), std::string::npos) << text;
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the header.
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);

  EXPECT_TRUE(platform::RemoveAutostart("zarn"));
  EXPECT_FALSE(platform::IsAutostartSet("zarn"));
}

TEST_F(AutostartTest, CountsOnlyEntriesThatRunSomethingAndLetTheUsersOverride) {
  WriteSystemEntry("[Desktop Entry]\nExec=\n");
  EXPECT_FALSE(platform::IsAutostartSet("zarn")) << "an empty value is no autostart";
  WriteSystemEntry("[Desktop Entry]\nExec=/usr/bin/zarn /background\n");
  EXPECT_TRUE(platform::IsAutostartSet("zarn"));
  std::filesystem::create_directories(dir_ / "user" / "autostart");
  // Both entries name a program at this point, so only Hidden=true in the user's file can turn the
  // answer to false.
  testing_support::WriteFileBytes(dir_ / "user" / "autostart" / "zarn.desktop",
                                  "[Desktop Entry]\nExec=/usr/bin/zarn\nHidden=true\n");
  EXPECT_FALSE(platform::IsAutostartSet("zarn"));
}

// The system's entry serves every user: removing the autostart of one user leaves it as it
// was and hides it for that user with an entry of the user's own.
TEST_F(AutostartTest, RemovingMasksASystemEntryWithoutTouchingIt) {
  const std::string system_text = "[Desktop Entry]\nExec=/usr/bin/zarn /background\n";
  WriteSystemEntry(system_text);
  // Gives the user a running entry first. Just deleting it on removal would let the system's entry
  // count again, so removal has to leave a hidden one.
  ASSERT_TRUE(platform::SetAutostart("zarn", {"/opt/zarn", "/background"}));
  EXPECT_TRUE(platform::RemoveAutostart("zarn"));
  EXPECT_FALSE(platform::IsAutostartSet("zarn"));
  const std::string user_text =
      testing_support::ReadFileBytes(dir_ / "user" / "autostart" / "zarn.desktop");
  EXPECT_NE(user_text.find("\nHidden=true\n"), std::string::npos) << user_text;
  EXPECT_EQ(user_text.find("Exec="), std::string::npos) << user_text;
  EXPECT_EQ(testing_support::ReadFileBytes(dir_ / "system" / "autostart" / "zarn.desktop"),
            system_text);

  // Switched on again, the user's entry runs the program once more.
  ASSERT_TRUE(platform::SetAutostart("zarn", {"/opt/zarn", "/background"}));
  EXPECT_TRUE(platform::IsAutostartSet("zarn"));
}

// Where the user's hidden entry cannot be written, removing answers that the system's entry
// still runs.
TEST_F(AutostartTest, RemovingAnswersFalseWhileAnEntryStillRuns) {
  WriteSystemEntry("[Desktop Entry]\nExec=/usr/bin/zarn /background\n");
  std::filesystem::create_directories(dir_ / "user");
  // A plain file in the folder's place makes writing the entry fail even for root, whom permission
  // bits would not stop.
  testing_support::WriteFileBytes(dir_ / "user" / "autostart", "a file, not a folder");
  EXPECT_FALSE(platform::RemoveAutostart("zarn"));
  EXPECT_TRUE(platform::IsAutostartSet("zarn"));
}

TEST_F(AutostartTest, RefusesNamesThatAreNoPlainFileName) {
  // The name becomes the file name in front of .desktop, so "../evil" would end up beside the
  // autostart folder instead of in it.
  for (const char* name : {"", ".", "..", "../evil", "a/b"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(platform::SetAutostart(name, {"/bin/true"}));
    EXPECT_FALSE(platform::IsAutostartSet(name));
  }
  EXPECT_FALSE(platform::SetAutostart("zarn", {}));
}

TEST(DesktopExecLine, QuotesWhatTheShellRulesWouldReadOtherwise) {
  struct Case {
    std::vector<std::string> argv;
    const char* line;
  };
  // Two layers of escaping add up. Inside quotes a backslash goes before $, `, " and the backslash
  // itself, and then the desktop file's string rules double each backslash. So $HOME gets two
  // backslashes in the file, and a single backslash becomes four. A line break is touched by the
  // second layer only and becomes \n. A percent sign is doubled, since a single one starts a field
  // code, but needs no quotes.
  const Case cases[] = {
      {{"/usr/bin/zarn"}, "/usr/bin/zarn"},
      {{"/opt/a b/zarn", "/background"}, "\"/opt/a b/zarn\" /background"},
      {{"/opt/$HOME/`x`/\"q\""}, "\"/opt/\\\\$HOME/\\\\`x\\\\`/\\\\\"q\\\\\"\""},
      {{"/opt/100%/zarn"}, "/opt/100%%/zarn"},
      {{"/opt/back\\slash"}, "\"/opt/back\\\\\\\\slash\""},
      {{"/opt/new\nline"}, "\"/opt/new\\nline\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(platform::DesktopExecLine(c.argv), c.line);
  }
}

}  // namespace
