/*
 * Tests how start-up fills the process-wide configuration: loading the main file, adding defaults,
 * merging an old file and reading the cache size. Files go into a temporary folder, and the
 * results are read back from AppConfig(), which the fixture clears before and after each test. In
 * the file text a branch name is followed by its keys in braces; the tests address them as
 * "branch.key".
 */
#include "app/startup_config.h"

#include "app/startup_folders.h"
#include "config/config_impl.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;
using jwbase::AppConfig;

class StartupConfig : public testing::Test {
 protected:
  StartupConfig() {
    AppConfig().Clear();
    folders_.program = (dir_ / "bin").string();
    folders_.app_data = dir_.path().string();
    folders_.documents = (dir_ / "docs").string();
  }
  ~StartupConfig() override { AppConfig().Clear(); }

  void WriteMainConfig(const std::string& text) {
    testing_support::WriteFileBytes(folders_.ConfigFile(), text);
  }

  testing_support::TempDir dir_;
  StartupFolders folders_;
};

TEST_F(StartupConfig, DropsRetiredNotifyBranchesAndKeepsAnExistingHotKey) {
  // The braces after "block-status 1" give that key a child, so it has a value and a branch at
  // once, and both have to go.
  WriteMainConfig(
      "main\n{\n  hot-key 0\n  skin blue\n}\nnotify\n{\n  block-status 1\n"
      "  {\n    x 2\n  }\n  block-status2 1\n  sound 1\n  block-club-x 1\n}\n");
  LoadStartupConfig(folders_, /*background=*/true);
  // Zero counts as a value: a key present in the file is not overwritten by its default.
  EXPECT_EQ(AppConfig().GetString("main.hot-key"), "0");
  EXPECT_EQ(AppConfig().GetString("main.skin"), "blue");
  EXPECT_FALSE(AppConfig().Contains("notify.block-status"));
  EXPECT_FALSE(AppConfig().Contains("notify.block-status.x"));
  EXPECT_FALSE(AppConfig().Contains("notify.block-status2"));  // begins with the retired key
  EXPECT_TRUE(AppConfig().Contains("notify.block-club-x"));    // "notify.block-club" is absent
  EXPECT_TRUE(AppConfig().Contains("notify.sound"));
  EXPECT_EQ(AppConfig().GetString("run.background"), "1");
  EXPECT_EQ(AppConfig().GetString("run.config-file"), folders_.ConfigFile());
}

// A file written before the first start (as "./x run" writes the service's settings) lacks the
// defaults of a fresh install: each missing key takes its default, a key present keeps its value.
TEST_F(StartupConfig, AKeyTheLoadedFileLacksTakesItsDefault) {
  WriteMainConfig("main\n{\n  skin blue\n  host chat.example\n}\nchat\n{\n  save-message 0\n}\n");
  LoadStartupConfig(folders_, /*background=*/false);
  EXPECT_EQ(AppConfig().GetString("main.host"), "chat.example");
  EXPECT_EQ(AppConfig().GetString("main.skin"), "blue");
  EXPECT_EQ(AppConfig().GetString("chat.save-message"), "0");
  // The file above lacks this key and "main.auto-login", so both values come from the defaults.
  EXPECT_TRUE(AppConfig().GetBool("chat.chatstates")) << "typing notices are sent";
  EXPECT_EQ(AppConfig().GetString("main.auto-login"), "1");
}

TEST_F(StartupConfig, MergesAForcedOldConfigWithoutItsRunTimeKeysAndDeletesIt) {
  struct Case {
    const char* name;
    const char* old_text;
    const char* skin;  // "main.skin" afterwards
  };
  // The key "froce-rewrite" decides: with it the old file's skin replaces the current one, without
  // it "new" stays. The old file is deleted in both cases.
  const Case cases[] = {
      {"forced", "main\n{\n  froce-rewrite 1\n  skin old\n}\nrun\n{\n  bin /evil\n}\n", "old"},
      {"not forced", "main\n{\n  skin old\n}\n", "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, keys merged by the first case would still be present in the second.
    AppConfig().Clear();
    AppConfig().SetValue("main.skin", "new");
    AppConfig().SetValue("run.bin", folders_.program);
    testing_support::WriteFileBytes(folders_.OldConfigFile(), c.old_text);
    MergeOldMainConfig(folders_.OldConfigFile());
    EXPECT_EQ(AppConfig().GetString("main.skin"), c.skin);
    // The first old file brings a "run.bin" of its own, which must not replace the value set for
    // this run.
    EXPECT_EQ(AppConfig().GetString("run.bin"), folders_.program);
    EXPECT_FALSE(fs::exists(folders_.OldConfigFile()));
  }
}

TEST_F(StartupConfig, ReadsTheCacheSizeAsA32BitNumber) {
  struct Case {
    const char* text;  // null: no key
    std::int32_t size;
  };
  // 2147483647 is the largest 32-bit signed number and is accepted. Larger ones give the default
  // instead of wrapping: 4294967296 is 2^32 and would be cut to 0. "10 MB" is refused as a whole,
  // not read as 10. The default is 10 * 1024 * 1024 = 10485760.
  for (const Case c : {Case{nullptr, 10485760}, Case{"5000", 5000}, Case{"2147483647", 2147483647},
                       Case{"2147483648", 10485760}, Case{"4294967296", 10485760},
                       Case{"10 MB", 10485760}, Case{"", 10485760}}) {
    SCOPED_TRACE(c.text == nullptr ? "none" : c.text);
    AppConfig().Clear();
    if (c.text != nullptr) {
      AppConfig().SetValue("main.cache-size", c.text);
    }
    EXPECT_EQ(HttpCacheSize(AppConfig()), c.size);
  }
}

TEST_F(StartupConfig, LeavesAnOldConfigThatDoesNotLoad) {
  // The brace is left open, so loading fails. The file then stays on disk, since deleting it would
  // lose settings that were not merged.
  testing_support::WriteFileBytes(folders_.OldConfigFile(), "main\n{\n");
  MergeOldMainConfig(folders_.OldConfigFile());
  EXPECT_TRUE(fs::exists(folders_.OldConfigFile()));
}

}  // namespace
}  // namespace jwtalk
