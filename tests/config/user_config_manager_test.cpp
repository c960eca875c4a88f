/*
 * A manager shows one user's settings under short keys such as "sound.enable" and keeps them in
 * the shared UserConfig store under "user-<id>.". SetUser picks the user, loads that user's file
 * if there is one and fills in missing defaults; its result only tells whether a file was loaded.
 * Save writes the settings back, and without a valid user nothing is stored or written. The
 * migration tests split an old common file into an application file and one file per user, and
 * hold back settings without a user until ApplyImported gives them to one.
 */
#include "config/user_config_manager.h"

#include "scoped_xdg_folder.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Manager = jwtalk::UserConfigManager;

using Entries = std::map<std::string, std::string>;
using jwbase::ConfigImpl;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// Compared as a whole with a new user's file, so a default added to or dropped from the manager
// has to be changed here too. The doubled backslashes stand for single ones in the stored text.
const Entries kDefaults = {
    {"buddytree.headsize", "30"},
    {"buddytree.show-offline", "1"},
    {"chat.block-stranger", "0"},
    {"chat.no-face", "0"},
    {"chat.no-save-history", "0"},
    {"chat.simple-send", "0"},
    {"main.auto-hide", "1"},
    {"main.com-login", "1"},
    {"main.hot-key", "720983"},
    {"main.show-login-info", "1"},
    {"main.top-most", "1"},
    {"notify.auto-busy", "1"},
    {"notify.block-custom", "1"},
    {"notify.block-im-friend-chat", "0"},
    {"notify.block-im-friend-notify", "0"},
    {"notify.block-im-friend-online", "0"},
    {"notify.block-im-friend-request", "0"},
    {"notify.block-im-friend-status", "0"},
    {"notify.noinput_timeout", "1"},
    {"notify.noinput_timeout_min", "5"},
    {"quiet.enable", "0"},
    {"quiet.interval", "5"},
    {"skin.alpha", "255"},
    {"skin.color2", "#0895d8"},
    {"skin.image", "-1"},
    {"skin.local_id", "-1"},
    {"sound.enable", "1"},
    {"sound.feed", "sounds\\showonline.wav"},
    {"sound.message", "sounds\\message.wav"},
    {"sound.online", "sounds\\showonline.wav"},
};

// The user's application-data folder is a fresh XDG data home; the shared stores and the
// pending imports start and end empty.
class UserConfigManager : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(config_dir_);
    ClearShared();
  }
  void TearDown() override { ClearShared(); }
  static void ClearShared() {
    Manager nobody;
    // Imports left pending by an earlier test would otherwise reach the next user who applies
    // them; a manager without a user serves only to have them dropped.
    Manager::ApplyImported(nobody, /*clear=*/true);
    jwbase::UserConfig().Clear();
    jwbase::AppConfig().Clear();
    jwbase::ImportConfig().Clear();
  }

  std::string UserFile(const std::string& id) const {
    return (config_dir_ / ("kerv" + id + ".conf")).string();
  }
  static Entries FileEntries(const std::string& path) {
    ConfigImpl file;
    EXPECT_TRUE(file.Load(path)) << path;
    return file.Entries();
  }
  // The user's settings in `entries`, without the prefix and without the group nodes.
  static Entries Settings(const Entries& entries, const std::string& id) {
    Entries settings;
    const std::string prefix = "user-" + id + ".";
    for (const auto& [key, value] : entries) {
      // A setting needs another dot after the prefix: "user-7.chat.no-face" becomes
      // "chat.no-face", while the group node "user-7.chat" is skipped.
      if (key.rfind(prefix, 0) == 0 && key.find('.', prefix.size()) != std::string::npos) {
        settings.emplace(key.substr(prefix.size()), value);
      }
    }
    return settings;
  }

  config_testing::ScopedXdgFolder data_home_{"XDG_DATA_HOME"};
  std::filesystem::path config_dir_ = data_home_.path() / "Zarn";
};

TEST_F(UserConfigManager, GivesANewUserEveryDefaultAndSavesThem) {
  Manager manager;
  // False does not mean that the user was refused: the id and the file name are set, and the
  // defaults are in place.
  EXPECT_FALSE(manager.SetUser("123"));  // no file yet
  EXPECT_EQ(manager.Uid(), 123);
  EXPECT_EQ(manager.File(), UserFile("123"));
  EXPECT_TRUE(manager.GetBool("sound.enable"));
  int headsize = 0;
  EXPECT_TRUE(manager.GetUserValue("buddytree.headsize", headsize));
  EXPECT_EQ(headsize, 30);
  manager.Save();
  EXPECT_EQ(Settings(FileEntries(UserFile("123")), "123"), kDefaults);
}

TEST_F(UserConfigManager, TakesTheChatServicesNegativeNodeAsTheUser) {
  Manager manager;
  EXPECT_FALSE(manager.SetUser("-100000"));  // no file yet
  EXPECT_EQ(manager.Uid(), -100000);
  EXPECT_EQ(manager.File(), UserFile("-100000"));
  EXPECT_TRUE(manager.SetUserValue("chat.no-face", true));
  // The doubled hyphen is right: the prefix "user-" is followed by the id with its own minus sign.
  EXPECT_EQ(jwbase::UserConfig().GetString("user--100000.chat.no-face"), "1");
  manager.Save();
  EXPECT_EQ(Settings(FileEntries(UserFile("-100000")), "-100000").at("chat.no-face"), "1");
}

TEST_F(UserConfigManager, LoadsTheUsersFileAndFillsInWhatItLacks) {
  testing_support::CopyFixture(testing_support::FixturePath("config/kerv123.conf"), config_dir_);
  struct Recorder : sigslot::has_slots<> {
    void OnChanged(const std::string& key, const std::string&) { keys.push_back(key); }
    std::vector<std::string> keys;
  } recorder;
  // Connected before SetUser, so keys read from the file would be recorded too if loading
  // signalled them. The shared store outlives this test, and the recorder disconnects when it goes
  // out of scope.
  jwbase::UserConfig().changed.connect(&recorder, &Recorder::OnChanged);

  Manager manager;
  ASSERT_TRUE(manager.SetUser("123"));
  EXPECT_FALSE(manager.GetBool("sound.enable"));  // the file's 0 over the default 1
  EXPECT_TRUE(manager.GetBool("chat.no-face"));
  EXPECT_EQ(manager.GetString("sound.online"), "sounds\\showonline.wav");
  EXPECT_EQ(manager.GetString("quiet.interval"), "5");
  // The file held 4 of the defaults; the other 25 were filled in, each with a signal.
  EXPECT_EQ(recorder.keys.size(), kDefaults.size() - 4);
  EXPECT_EQ(recorder.keys.front(), "user-123.buddytree.headsize");
}

TEST_F(UserConfigManager, StoresNoDefaultThatIsMissingOrNoBoolean) {
  Manager manager;
  (void)manager.SetUser("5");
  EXPECT_FALSE(manager.GetBool("main.no-such-key"));
  EXPECT_FALSE(manager.Has("main.no-such-key"));
  // Removing the filled-in value makes GetBool turn to the default, which must be neither returned
  // as true nor written back.
  manager.Remove("quiet.interval");
  EXPECT_FALSE(manager.GetBool("quiet.interval"));  // default "5" is no boolean
  EXPECT_FALSE(manager.Has("quiet.interval"));
  int missing = 7;
  EXPECT_FALSE(manager.GetUserValue("main.no-such-key", missing));
  EXPECT_EQ(missing, 7);
}

TEST_F(UserConfigManager, RefusesAnIdThatIsNotAPlainNumber) {
  // Each id must have one spelling, since it becomes part of a key and of a file name: "007" would
  // be the number 7 with a different file. "-1" would look the same as the Uid() of a manager
  // without a user, and the last one does not fit 64 bits.
  for (const char* id : {"abc", "12abc", "007", "-05", "+5", "-1", "--5", "", " 12", "12 ",
                         "99999999999999999999"}) {
    SCOPED_TRACE(id);
    Manager manager;
    EXPECT_FALSE(manager.SetUser(id));
    EXPECT_EQ(manager.Uid(), -1);
    EXPECT_TRUE(manager.File().empty());
    EXPECT_FALSE(manager.SetUserValue("chat.no-face", true));
    EXPECT_FALSE(manager.GetBool("sound.enable"));
    // Saving without a user must do nothing; the empty folder checked after the loop depends on
    // it.
    manager.Save();
    EXPECT_TRUE(jwbase::UserConfig().Entries().empty());
  }
  EXPECT_TRUE(std::filesystem::is_empty(config_dir_));  // above all, no shared "kerv0.conf"
}

TEST_F(UserConfigManager, ResetWithoutSavingKeepsTheFileAsItWas) {
  Manager manager;
  (void)manager.SetUser("1");
  manager.Save();
  const std::string saved = ReadFileBytes(UserFile("1"));
  manager.SetUserValue("chat.no-face", true);
  // Drops the unsaved change together with the user: the store is emptied and the id goes back to
  // -1.
  manager.Reset(/*save=*/false);
  EXPECT_EQ(ReadFileBytes(UserFile("1")), saved);
  EXPECT_EQ(manager.Uid(), -1);
  EXPECT_TRUE(jwbase::UserConfig().Entries().empty());
}

TEST_F(UserConfigManager, SwitchingUsersSavesTheFirstAndShowsOnlyTheSecond) {
  Manager manager;
  (void)manager.SetUser("1");
  manager.SetUserValue("chat.no-face", true);
  manager.SetUserValue("main.own-of-one", "x");
  // There is no Save before this call: switching has to write the first user's changes itself
  // before clearing them from the store.
  EXPECT_FALSE(manager.SetUser("2"));
  EXPECT_EQ(Settings(FileEntries(UserFile("1")), "1").at("main.own-of-one"), "x");
  for (const auto& [key, value] : jwbase::UserConfig().Entries()) {
    EXPECT_EQ(key.rfind("user-2.", 0), 0u) << key;
  }
  // The second user gets the default 0, not the 1 that the first user had set.
  EXPECT_FALSE(manager.GetBool("chat.no-face"));
}

TEST_F(UserConfigManager, KeepsTheRememberedQuietStateOutOfTheFile) {
  Manager manager;
  (void)manager.SetUser("1");
  manager.SetUserValue("run.quite-rawvalue", "quiet.enable");
  EXPECT_EQ(jwbase::UserConfig().GetString("user-1.run.quite-rawvalue"), "quiet.enable");
  manager.Save();
  // The "run" step after the user prefix keeps the value in memory only, so it is lost when the
  // store is cleared.
  EXPECT_EQ(FileEntries(UserFile("1")).count("user-1.run.quite-rawvalue"), 0u);
}

TEST_F(UserConfigManager, RemoveTakesWholeKeySteps) {
  Manager manager;
  (void)manager.SetUser("1");
  manager.SetUserValue("chat.no", "x");
  manager.SetUserValue("chat.no.deeper", "y");
  // "chat.no" is also the beginning of "chat.no-face" by text, but a removal stops at a dot or the
  // end of the key, so the neighbours stay.
  manager.Remove("chat.no");
  EXPECT_FALSE(manager.Has("chat.no"));
  EXPECT_FALSE(manager.Has("chat.no.deeper"));
  EXPECT_TRUE(manager.Has("chat.no-face"));
  EXPECT_TRUE(manager.Has("chat.no-save-history"));
  Entries notify;  // a branch is read by text, as the notification settings page expects
  // No dot follows the prefix here, and still the five "notify.block-im-friend-" keys match, while
  // "notify.block-custom" does not. The keys returned carry the user prefix.
  EXPECT_EQ(manager.GetBranch("notify.block-im", notify).size(), 5u);
  EXPECT_EQ(notify.begin()->first, "user-1.notify.block-im-friend-chat");
}

class MigrateOldConfig : public UserConfigManager {
 protected:
  std::string old_path_ = (config_dir_ / "main.conf").string();
  std::string new_path_ = (config_dir_ / "mainsys.conf").string();
};

TEST_F(MigrateOldConfig, SplitsTheOldFileIntoApplicationAndUserFiles) {
  // Each group takes a different way: "main" goes to the application file, "run" is not carried
  // over, "sound" has no user and stays pending, and "user-7" gets its own file. "user-abc" has no
  // number and must not end up as user 0.
  const std::string old_bytes =
      "main\n{\n    user-path /home/ann\n}\n"
      "run\n{\n    config-dir /stale\n}\n"
      "sound\n{\n    enable 0\n}\n"
      "user-7\n{\n    chat\n    {\n        no-face 1\n    }\n}\n"
      "user-abc\n{\n    chat\n    {\n        no-face 1\n    }\n}\n";
  WriteFileBytes(old_path_, old_bytes);
  // Set beforehand, so that the old file's stale folder would show if the import overwrote it.
  jwbase::AppConfig().SetValue("run.config-dir", config_dir_.string());

  Manager::MigrateOldConfig(old_path_, new_path_, /*delete_old=*/false);

  EXPECT_EQ(FileEntries(new_path_), (Entries{{"main.user-path", "/home/ann"}}));
  EXPECT_EQ(jwbase::AppConfig().GetString("run.config-dir"), config_dir_.string());
  const Entries user7 = Settings(FileEntries(UserFile("7")), "7");
  EXPECT_EQ(user7.at("chat.no-face"), "1");
  EXPECT_EQ(user7.at("sound.enable"), "1");  // the unprefixed value waits for the next sign-in
  EXPECT_FALSE(std::filesystem::exists(UserFile("0")));
  EXPECT_EQ(ReadFileBytes(old_path_), old_bytes);

  Manager next;
  (void)next.SetUser("9");
  // The pending 0 replaces the default 1 for this user, and clear ends the import, so the user who
  // signs in after that keeps the default.
  Manager::ApplyImported(next, /*clear=*/true);
  EXPECT_FALSE(next.GetBool("sound.enable"));
  Manager later;
  (void)later.SetUser("10");
  Manager::ApplyImported(later, /*clear=*/true);
  EXPECT_TRUE(later.GetBool("sound.enable"));
}

TEST_F(MigrateOldConfig, DoesNothingOnceTheApplicationFileExists) {
  WriteFileBytes(old_path_, "main\n{\n    skin old\n}\n");
  WriteFileBytes(new_path_, "main\n{\n    skin new\n}\n");
  Manager::MigrateOldConfig(old_path_, new_path_, /*delete_old=*/false);
  EXPECT_EQ(ReadFileBytes(new_path_), "main\n{\n    skin new\n}\n");
  EXPECT_TRUE(jwbase::AppConfig().Entries().empty());
  // With the new file in place nothing is imported, but the request to delete the old file is
  // still carried out.
  Manager::MigrateOldConfig(old_path_, new_path_, /*delete_old=*/true);
  EXPECT_FALSE(std::filesystem::exists(old_path_));
}

TEST_F(MigrateOldConfig, LeavesEverythingAloneWhenTheOldFileDoesNotLoad) {
  WriteFileBytes(old_path_, "main\n{\n");
  // Deletion is asked for and still must not happen: the old file could not be read, so it remains
  // the only copy of the settings.
  Manager::MigrateOldConfig(old_path_, new_path_, /*delete_old=*/true);
  EXPECT_FALSE(std::filesystem::exists(new_path_));
  EXPECT_TRUE(std::filesystem::exists(old_path_));
}

}  // namespace
