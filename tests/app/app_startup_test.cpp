#include "app/app_startup.h"

#include "app/app_client.h"
#include "app/crash_handler.h"
#include "app_test_support.h"
#include "appdata/image_list_probe.h"
#include "config/config_impl.h"
#include "skin/colorize_hook.h"
#include "social/fb_user_config_info.h"
#include "social/feed_session.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QTimer>

#include <ctemplate/template.h>
#include <ctemplate/template_dictionary.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;
using appdata_test::DrawsPlaceholder;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

std::vector<fs::path> TempFolders(const fs::path& runtime) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(runtime)) {
    if (entry.path().filename().string().starts_with("Zarn-")) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// The files and folders at and below `root` that others may read or enter, symbolic links aside.
std::vector<std::string> OpenToOthers(const fs::path& root) {
  std::vector<std::string> found;
  const auto check = [&](const fs::path& path) {
    const fs::file_status status = fs::symlink_status(path);
    const fs::perms others = fs::perms::group_all | fs::perms::others_all;
    if (!fs::is_symlink(status) && (status.permissions() & others) != fs::perms::none) {
      found.push_back(fs::relative(path, root.parent_path()).string());
    }
  };
  check(root);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    check(entry.path());
  }
  return found;
}

struct RunRecord {
  bool created = false;
  bool program_updated = true;
  bool may_auto_login = false;
  bool com_start = false;
  std::string login_id;
  std::vector<fs::path> temp_folders;
  std::vector<std::string> open_while_running;  // below the data folder, seen by Run
};

// Quits the event loop as soon as it runs, as a user who quits at once.
class QuittingClient final : public AppClient {
 public:
  QuittingClient(RunRecord& record, fs::path runtime)
      : record_(record), runtime_(std::move(runtime)) {
    record_.created = true;
  }
  bool CanAutoLogin() override { return true; }
  void Run(bool program_updated, bool may_auto_login, bool com_start,
           const std::string& login_id) override {
    record_.program_updated = program_updated;
    record_.may_auto_login = may_auto_login;
    record_.com_start = com_start;
    record_.login_id = login_id;
    record_.temp_folders = TempFolders(runtime_);
    record_.open_while_running = OpenToOthers(runtime_.parent_path() / "data" / "Zarn");
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  }

 private:
  RunRecord& record_;
  fs::path runtime_;
};

class ReadyUpdate final : public PendingUpdate {
 public:
  bool ApplyPendingUpdate() override { return true; }
};

// A HOME of its own for one start of the program.
class AppMainRun : public testing::Test {
 protected:
  AppMainRun() {
    EnsureTestApplication();
    jwbase::AppConfig().Clear();
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_DATA_HOME", data_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    fs::create_directories(shipped_);
    WriteFileBytes(shipped_ / "103.xml", "<story/>");
    parts_.shipped_story_folder = shipped_.string();
    WriteFileBytes(shipped_ / "templateen.txt", "<template stype=\"001\"/>");
    WriteFileBytes(shipped_ / "notes.txt", "not a template");
    parts_.shipped_template_folder = shipped_.string();
    parts_.host_addresses = [] { return std::vector<std::uint32_t>{0x7F000001u}; };
    parts_.arguments = std::vector<std::string>{"-com", "4711"};
    parts_.make_client = [this] { return std::make_unique<QuittingClient>(record_, runtime_); };
  }
  ~AppMainRun() override { jwbase::AppConfig().Clear(); }

  fs::path AppData() const { return data_ / "Zarn"; }

  testing_support::TempDir home_;
  fs::path data_ = home_ / "data";
  fs::path runtime_ = home_ / "runtime";
  fs::path shipped_ = home_ / "shipped";
  RunRecord record_;
  AppMainParts parts_;
};

// The expansion of {{v:NAME}} with `value`; "no template" when the engine refuses the name.
std::string Expand(const std::string& name, const std::string& value) {
  const std::string text = "{{v:" + name + "}}";
  const std::unique_ptr<ctemplate::Template> tpl(
      ctemplate::Template::StringToTemplate(text, ctemplate::DO_NOT_STRIP));
  if (!tpl) {
    return "no template";
  }
  ctemplate::TemplateDictionary dict("t");
  dict.SetValue("v", value);
  std::string out;
  return tpl->Expand(&out, &dict) ? out : "no expansion";
}

// Every modifier name of start-up answers with its own escaping; an unknown "x-" name would
// pass the text through unchanged, so markup in the text tells them apart.
void ExpectEveryModifierRegistered() {
  struct Case {
    const char* name;
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"x-xe", "<a&b>", "&lt;a&amp;b&gt;"},
      {"x-hx", "&lt;a&amp;b&gt;", "&lt;a&amp;b&gt;"},
      {"x-hdu", "&lt;a&amp;b&gt;", "<a&b>"},
      {"x-lm=2", "21", "42"},
      {"x-R=1", "<a&b>", "\x80\xB1"},
      {"x-r", "&lt;a&amp;b&gt;", "\x80\xBC\xE1\xA6\xE2\xBE"},
      {"x-Rs=1", "<a&b>", "\x80\xB1\xA0\xA0\xA0\xA0\xA0\xA0"},
      {"x-rs", "<a&b>", "\x80\xBC\xE1\xA6\xE2\xBE\xA0\xA0"},
      {"x-hR=1", "<a&b>", "\x80\xB1"},
      {"x-hr", "<a&b>", "\x80\xBC\xE1\xA6\xE2\xBE"},
      {"x-hRs=1", "<a&b>", "\x80\xB1\xA0\xA0\xA0\xA0\xA0\xA0"},
      {"x-hrs", "<a&b>", "\x80\xBC\xE1\xA6\xE2\xBE\xA0\xA0"},
      {"x-q", "<a&b>", "<a`&b>"},
      {"x-h", "a<br>b", "a&b"},
      {"x-u", "&lt;a&amp;b&gt;", "<a`&b>"},
      {"x-N=3", "7", "21"},
      {"x-n", "7", "7"},
      {"x-time", "a<br>b", "a&b"},
  };
  // The rich-object escapers write QTF object data: 7-byte groups, each led by a byte of their
  // high bits, every byte with its top bit set; a value after "=" stands in for the text.
  for (const Case& c : cases) {
    EXPECT_EQ(Expand(c.name, c.value), c.expected) << c.name;
  }
  // The rich-object names with and without "h" share their objects.
  EXPECT_EQ(Expand("x-R=1", "<a&b>"), Expand("x-hR=1", "<a&b>"));
  EXPECT_EQ(Expand("x-Rs=1", "<a&b>"), Expand("x-hRs=1", "<a&b>"));
}

TEST_F(AppMainRun, RunsTheWholeSequenceAndLeavesADefaultConfigurationBehind) {
  // Another instance is running with a large, old log of its own.
  testing_support::ChildProcess other({.argv = {"sleep", "30"}});
  const fs::path other_log =
      AppData() / "logs" / ("vezozoz." + std::to_string(other.pid()) + ".log");
  fs::create_directories(other_log.parent_path());
  WriteFileBytes(other_log, std::string(3145729, 'o'));
  fs::last_write_time(other_log, fs::file_time_type::clock::now() - std::chrono::hours(24 * 4));

  AppMain(parts_);

  EXPECT_TRUE(record_.created);
  EXPECT_FALSE(record_.program_updated);  // a first run is no update
  EXPECT_TRUE(record_.may_auto_login);
  EXPECT_TRUE(record_.com_start);
  EXPECT_EQ(record_.login_id, "4711");
  EXPECT_EQ(record_.temp_folders.size(), 1u);
  EXPECT_TRUE(TempFolders(runtime_).empty());

  const std::string config = ReadFileBytes(AppData() / "mainsys.conf");
  for (const char* key :
       {"auto-login", "com-login", "no-sys-taskbar", "skin", "chatstates", "save-message",
        "get-msg-key", "major", "hot-key 720983", "Language EN-US", "authorized-winfirewall"}) {
    EXPECT_NE(config.find(key), std::string::npos) << key << " in\n" << config;
  }
  EXPECT_EQ(config.find("run"), std::string::npos) << config;
  EXPECT_EQ(ReadFileBytes(AppData() / "info.ini"), "[Version]\nCurversion=1.127\n");

  const std::string log =
      ReadFileBytes(AppData() / "logs" / ("vezozoz." + std::to_string(getpid()) + ".log"));
  std::size_t at = 0;
  for (const char* line : {"Startup, log begin  : ", "current directory ", "[1]",
                           "config not exist, setup default config", "[2]", "[3]", "[4]", "[5]",
                           "[6]", "[7]", "[8]", "Normal shutdown."}) {
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in\n" << log;
    at = found;
  }
  EXPECT_EQ(fs::file_size(other_log), 3145729u);

  EXPECT_EQ(kerv::FBUserConfigInfo::Instance().GetDataPath(), (AppData() / "story").string());
  EXPECT_EQ(ReadFileBytes(AppData() / "story" / "103.xml"), "<story/>");
  // The feed templates sit where the feed session reads them; nothing else is copied.
  EXPECT_EQ(ReadFileBytes(AppData() / "templateen.txt"), "<template stype=\"001\"/>");
  EXPECT_EQ(jwtalk::FeedSession::GetTemplateFilePath("templateen.txt"),
            (AppData() / "templateen.txt").string());
  EXPECT_FALSE(fs::exists(AppData() / "notes.txt"));
  ExpectEveryModifierRegistered();
  EXPECT_EQ(QApplication::font().pixelSize(), 12);  // the skin's standard font
  // Skin reads pass through the colouriser, which the skin picker's colours drive.
  EXPECT_TRUE(skin::GetColorizeFunctions().color && skin::GetColorizeFunctions().image);
  EXPECT_FALSE(DrawsPlaceholder("SkinDefault:book"));
  EXPECT_TRUE(DrawsPlaceholder("NoSuchList:book"));
}

bool MentionsMadePrivate(const std::string& log) {
  return log.find("readable by this user alone") != std::string::npos;
}

TEST_F(AppMainRun, AFreshProfileIsThisUsersAloneFromItsFirstFiles) {
  AppMain(parts_);
  ASSERT_TRUE(record_.created);
  // While the program runs, the folder keeps others out, and the log and the databases it
  // made are private from their creation.
  EXPECT_EQ(fs::status(AppData()).permissions(), fs::perms::owner_all);
  for (const std::string& open : record_.open_while_running) {
    EXPECT_FALSE(open.ends_with(".log") || open.ends_with(".db")) << open;
  }
  // Once it has quit, nothing it wrote is open to others.
  EXPECT_EQ(OpenToOthers(AppData()), std::vector<std::string>{});
  EXPECT_FALSE(MentionsMadePrivate(
      ReadFileBytes(AppData() / "logs" / ("vezozoz." + std::to_string(getpid()) + ".log"))));
}

TEST_F(AppMainRun, AnOldProfileOpenToOthersIsTightenedAtStartAndSaysSoOnce) {
  const auto make = [](const fs::path& path, const std::string& bytes, fs::perms mode) {
    fs::create_directories(path.parent_path());
    WriteFileBytes(path, bytes);
    fs::permissions(path, mode);
  };
  const fs::perms folder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;  // 0755
  const fs::perms file = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                         fs::perms::others_read;  // 0644
  make(AppData() / "logs" / "vezozoz.1.log", "old log\n", file);
  make(AppData() / "data" / "4711" / "history.db", "", file);
  make(AppData() / "tool.sh", "#!/bin/sh\n", folder);
  make(home_ / "config" / "zarn" / "registry.conf", "a=1\n", file);
  make(home_ / "elsewhere.txt", "not the program's", file);
  fs::create_symlink(home_ / "elsewhere.txt", AppData() / "link.txt");
  for (const fs::path& path : {data_, AppData(), AppData() / "logs", AppData() / "data",
                               AppData() / "data" / "4711", home_ / "config" / "zarn"}) {
    fs::permissions(path, folder);
  }

  AppMain(parts_);

  EXPECT_EQ(OpenToOthers(AppData()), std::vector<std::string>{});
  EXPECT_EQ(OpenToOthers(home_ / "config" / "zarn"), std::vector<std::string>{});
  EXPECT_EQ(fs::status(AppData() / "tool.sh").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(AppData() / "data" / "4711" / "history.db").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  // What a link points at, and the desktop's own data folder, are not the program's.
  EXPECT_EQ(fs::status(home_ / "elsewhere.txt").permissions(), file);
  EXPECT_EQ(fs::status(data_).permissions(), folder);
  // 4 folders and 3 files below the data folder, the configuration folder and its file.
  const std::string log =
      ReadFileBytes(AppData() / "logs" / ("vezozoz." + std::to_string(getpid()) + ".log"));
  const std::string line = "made 9 files and folders of the profile readable by this user alone";
  const std::size_t at = log.find(line);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_FALSE(MentionsMadePrivate(log.substr(at + line.size()))) << log;
}

TEST_F(AppMainRun, EndsBeforeAnyWindowWhenAnUpdateIsApplied) {
  parts_.make_update = [](const std::string& product, const std::string& version,
                          const std::string&) -> std::unique_ptr<PendingUpdate> {
    EXPECT_EQ(product, "Zarn");
    EXPECT_EQ(version, "1.127");
    return std::make_unique<ReadyUpdate>();
  };
  AppMain(parts_);
  EXPECT_FALSE(record_.created);
  EXPECT_FALSE(fs::exists(AppData() / "mainsys.conf"));  // nothing saved
  EXPECT_TRUE(TempFolders(runtime_).empty());
  UnsetExceptionHandler();  // it stays installed on this path; this test program goes on
}

}  // namespace
}  // namespace jwtalk
