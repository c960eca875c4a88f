/*
 * Runs the converter that turns an old client's SQLite 2 message histories into Zarn's account
 * stores, and checks what it leaves on disk and which code it answers. The tests build an
 * OldClientHome, fill its UserInfo folder with fixture stores, start the converter and read the
 * outputs back through the conversion that Zarn does at log-in. The home redirects the XDG folders
 * and the time zone of the whole process, so it must exist before the converter starts. Two
 * helpers fork, one to run code without root's rights and one to run the converter as a program.
 */
#include "chatmsg/oldsql/histport.h"

#include "base/service_settings.h"
#include "config/config_impl.h"
#include "db/database.h"
#include "storage/account_db.h"
#include "storage/chat_domains.h"
#include "storage/data_manager.h"
#include "storage/database_keys.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::CopyFixture;
using testing_support::ReadFileBytes;
using testing_support::SharedFixturePath;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

constexpr char kKey[] = "histport-test-key";

fs::path Fixture(const std::string& name) { return SharedFixturePath("sqlite2/" + name); }

// One row of a fixture's expected file, unescaped.
using ExpectedRow = std::vector<std::optional<std::string>>;

// Each line is a row with tabs between its fields. Inside a field \t and \n are escapes, \N is
// NULL and any other escaped character stands for itself. A line of 5, a tab, \N, a tab and a\tb
// gives "5", nullopt, and "a" and "b" with a real tab between them.
std::vector<ExpectedRow> ReadExpected(const std::string& name) {
  std::vector<ExpectedRow> rows;
  const std::string text = ReadFileBytes(Fixture(name));
  size_t line_start = 0;
  while (line_start < text.size()) {
    const size_t line_end = text.find('\n', line_start);
    const std::string line = text.substr(line_start, line_end - line_start);
    line_start = line_end + 1;
    // A row starts with one empty field and each tab opens another, so n tabs make n + 1 fields,
    // and a field with nothing in it is "" rather than NULL.
    ExpectedRow row(1, std::string());
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\t') {
        row.emplace_back(std::string());
      } else if (line[i] == '\\') {
        // Stepping over the escaped character here keeps it from being read again as the start of
        // another escape.
        const char escaped = line[++i];
        if (escaped == 'N') {
          row.back().reset();
        } else {
          *row.back() += escaped == 't' ? '\t' : escaped == 'n' ? '\n' : escaped;
        }
      } else {
        *row.back() += line[i];
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The members stand in the order of the SELECT below, because rows are filled by position; change
// both together.
struct ConvertedRow {
  std::string from, to;
  int64_t when = 0;
  int type = 0;
  std::string topic, body, thread, format, param;
};

// Turns a scrambled output into an account database the way Zarn does at log-in, then reads
// its history table in id order.
std::vector<ConvertedRow> ReadAsZarnDoes(const fs::path& path) {
  EXPECT_TRUE(jwtalk::IsScrambledDb(path.string())) << path;
  // The store is converted in place, so afterwards the file holds the encrypted database and no
  // longer the converter's output. Compare the output's bytes before calling this or RowCount,
  // which goes through here too.
  EXPECT_EQ(jwtalk::ConvertScrambledDb(path.string(), kKey), 0) << path;
  SQLite::Database database = db::OpenDatabase(path.string(), kKey);
  SQLite::Statement query(database,
                          "SELECT [from],[to],[when],[type],[topic],[body],[thread],[format],"
                          "[param] FROM message ORDER BY id");
  std::vector<ConvertedRow> rows;
  while (query.executeStep()) {
    rows.push_back({query.getColumn(0).getString(), query.getColumn(1).getString(),
                    query.getColumn(2).getInt64(), query.getColumn(3).getInt(),
                    query.getColumn(4).getString(), query.getColumn(5).getString(),
                    query.getColumn(6).getString(), query.getColumn(7).getString(),
                    query.getColumn(8).getString()});
  }
  return rows;
}

int64_t RowCount(const fs::path& scrambled) {
  return static_cast<int64_t>(ReadAsZarnDoes(scrambled).size());
}

// Seconds of "YYYY-MM-DD HH:MM:SS" read in UTC+8, computed without the local zone.
int64_t SecondsAtUtcPlus8(const std::string& text) {
  std::tm t{};
  sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
         &t.tm_min, &t.tm_sec);
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  // timegm takes the fields as UTC, which is 8 hours too late for a time in UTC+8: 2008-05-06
  // 07:08:09 gives 1210057689, and less 28800 that is 1210028889.
  return static_cast<int64_t>(timegm(&t)) - 8 * 3600;
}

// A home of its own for each test: XDG folders in a temporary folder, the process in UTC+8,
// and an old client's data folder to fill. The environment is restored when it goes away.
class OldClientHome {
 public:
  OldClientHome() {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "TZ"}) {
      // Only variables that were set are kept. From a missing name the destructor knows that it
      // must unset the variable and not set it to an empty text.
      if (const char* value = std::getenv(name)) {
        saved_env_[name] = value;
      }
    }
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    // A POSIX zone string counts westward, so CST-8 lies 8 hours ahead of UTC. The C library takes
    // the change over with tzset.
    setenv("TZ", "CST-8", 1);
    tzset();
    fs::create_directories(user_info);
  }

  ~OldClientHome() {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "TZ"}) {
      if (saved_env_.count(name) != 0) {
        setenv(name, saved_env_[name].c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
    tzset();
    // Folders a test made read-only must not keep the temporary folder from going away.
    std::error_code ignored;
    // The iterator enters a folder only on the next step, after its rights were given back here,
    // so what lies inside a locked folder is reached too. Links are passed over, because the
    // change would hit the folder they point to.
    for (const auto& entry : fs::recursive_directory_iterator(root.path(), ignored)) {
      if (entry.is_directory() && !entry.is_symlink()) {
        fs::permissions(entry.path(), fs::perms::owner_all, ignored);
      }
    }
    fs::permissions(data, fs::perms::owner_all, ignored);
  }

  fs::path AddAccount(const std::string& name, const std::string& store,
                      const char* journal = nullptr) {
    const fs::path folder = user_info / name;
    fs::create_directories(folder);
    fs::copy_file(Fixture(store), folder / "userinfo.db");
    // copy_file takes the fixture's permissions along, and a read-only fixture would leave a store
    // that cannot be written.
    fs::permissions(folder / "userinfo.db", fs::perms::owner_read | fs::perms::owner_write);
    if (journal != nullptr) {
      fs::copy_file(Fixture(journal), folder / "userinfo.db-journal");
    }
    return folder;
  }

  [[nodiscard]] fs::path Output(const std::string& account) const {
    return root / "data" / "Zarn" / (account + ".db");
  }

  TempDir root;
  const fs::path data = root / "old";
  const fs::path user_info = data / "UserInfo";

 private:
  std::map<std::string, std::string> saved_env_;
};

TEST(Histport, ConvertsEveryAccountIntoStoresThatZarnReadsAtLogIn) {
  OldClientHome h;
  h.AddAccount("10001", "history-small.db");
  h.AddAccount("20002", "history-other.db");
  h.AddAccount("30003", "hot-journal.db", "hot-journal.db-journal");

  ASSERT_EQ(oldsql::ConverterMain(h.data.string()), oldsql::kConverted);
  EXPECT_FALSE(fs::exists(h.user_info));
  // The old stores are kept under the backup name as they were, journal included.
  EXPECT_EQ(ReadFileBytes(h.data / "UserInfo.bak/30003/userinfo.db-journal"),
            ReadFileBytes(Fixture("hot-journal.db-journal")));
  EXPECT_EQ(ReadFileBytes(h.data / "UserInfo.bak/20002/userinfo.db"),
            ReadFileBytes(Fixture("history-other.db")));

  const std::string domain = "@" + jwbase::ServiceSettings().chat_domain;
  struct Account {
    const char* name;
    const char* expected;
  };
  for (const Account& account : {Account{"10001", "history-small.expected.tsv"},
                                 Account{"20002", "history-other.expected.tsv"},
                                 Account{"30003", "hot-journal.expected.tsv"}}) {
    SCOPED_TRACE(account.name);
    std::vector<ExpectedRow> expected = ReadExpected(account.expected);
    // The old converter asks for ids above -1: row -7 of history-other stays behind.
    std::erase_if(expected, [](const ExpectedRow& row) { return std::stoll(*row[0]) < 0; });
    const std::vector<ConvertedRow> rows = ReadAsZarnDoes(h.Output(account.name));
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE("old id " + *expected[i][0]);
      // Columns of the old row: id, type, uinfrom, uinto, session, time, content, reserved.
      const ExpectedRow& old = expected[i];
      // NULL counts as 0 and atoll reads the leading digits of a text, so a row without a sender
      // comes from "0@" and the domain.
      EXPECT_EQ(rows[i].from, std::to_string(std::atoll(old[2].value_or("0").c_str())) + domain);
      EXPECT_EQ(rows[i].to, std::to_string(std::atoll(old[3].value_or("0").c_str())) + domain);
      EXPECT_EQ(rows[i].when, SecondsAtUtcPlus8(*old[5]));
      EXPECT_EQ(rows[i].type, 1);
      const std::string content = old[6].value_or("");
      // The expected content is in the old code page, so only ASCII text can be compared byte by
      // byte; GBK text is compared with written-out UTF-8 in a later test. NULL content passes as
      // empty and must give an empty body.
      if (std::all_of(content.begin(), content.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        EXPECT_EQ(rows[i].body, content);
      }
      EXPECT_EQ(rows[i].topic + rows[i].thread + rows[i].format + rows[i].param, "");
    }
  }
}

TEST(Histport, ZarnLoadsAConvertedStoreAndKeepsTheEncryptedFeedDatabaseBesideIt) {
  OldClientHome h;
  h.AddAccount("10001", "history-small.db");
  ASSERT_EQ(oldsql::ConverterMain(h.data.string()), oldsql::kConverted);
  const fs::path folder = h.Output("10001").parent_path();
  // The manager is given only the account's address, so the test must use the account's own key
  // instead of kKey, both for the feed database made beforehand and for the store once Load has
  // converted it.
  const std::string key = jwtalk::AccountDbKey("10001");
  const std::string feed = (folder / "10001.feed.db").string();
  ASSERT_TRUE(jwtalk::DataManager::FeedDb(feed, key));
  {
    // The block closes this connection before the manager opens the same file.
    SQLite::Database db = db::OpenDatabase(feed, key);
    db.exec("INSERT INTO feed(id, biz) VALUES (1, 'b1'), (2, 'b2')");
  }
  // These settings lead the manager to the converter's output folder, so they have to be in place
  // before it loads.
  jwbase::AppConfig().SetValue("run.config-dir", folder.string());
  jwbase::AppConfig().SetValue("main.feed-path", folder.string());

  jwtalk::DataManager manager("10001@" + jwtalk::ChatServerDomain());
  manager.Load();
  EXPECT_EQ(manager.GetFeedDbPath(), feed);
  // The feed database must neither be set aside under another name nor be started afresh; its two
  // rows below prove the second.
  EXPECT_FALSE(fs::exists(feed + ".unreadable"));
  SQLite::Database feed_db = db::OpenDatabase(feed, key);
  EXPECT_EQ(feed_db.execAndGet("SELECT count(*) FROM feed").getInt(), 2);
  SQLite::Database account_db = db::OpenDatabase(h.Output("10001").string(), key);
  EXPECT_EQ(account_db.execAndGet("SELECT count(*) FROM message").getInt64(),
            static_cast<int64_t>(ReadExpected("history-small.expected.tsv").size()));
}

TEST(Histport, WritesGbkTextAsUtf8AndTheOldTimeAsSecondsOfUtc) {
  OldClientHome h;
  h.AddAccount("10001", "history-small.db");
  ASSERT_EQ(oldsql::ConverterMain(h.data.string()), oldsql::kConverted);
  const std::vector<ConvertedRow> rows = ReadAsZarnDoes(h.Output("10001"));
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[0].from, "10001@" + jwbase::ServiceSettings().chat_domain);
  EXPECT_EQ(rows[0].when, 1210028889);  // 2008-05-06 07:08:09 at UTC+8
  EXPECT_EQ(rows[1].body, "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C");
  // Row 9 holds two characters whose GBK trail byte is a backslash.
  EXPECT_EQ(rows[8].body.find("\xE8\xAA\xA0"), 0u);
  EXPECT_NE(rows[8].body.find("\xE8\xA1\x86"), std::string::npos);
  EXPECT_EQ(rows[3].body, "");                                // NULL content
  EXPECT_EQ(rows[20].to, "0@" + jwbase::ServiceSettings().chat_domain);  // NULL uinto
  EXPECT_EQ(rows[22].from, "2147483647@" + jwbase::ServiceSettings().chat_domain);
}

TEST(Histport, TakesTheCodePageAndChatDomainFromItsSettingsFile) {
  OldClientHome h;
  h.AddAccount("10001", "history-small.db");
  fs::create_directories(h.root / "config/Zarn");
  // The file lies where the home's XDG_CONFIG_HOME points. CP936 must decode the greeting in row 2
  // as the default code page does, while the domain replaces the one from the service settings.
  WriteFileBytes(h.root / "config/Zarn/histport.conf",
                 "# test settings\ncode-page = CP936\nchat-domain = chat.example\n");
  ASSERT_EQ(oldsql::ConverterMain(h.data.string()), oldsql::kConverted);
  const std::vector<ConvertedRow> rows = ReadAsZarnDoes(h.Output("10001"));
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[0].from, "10001@chat.example");
  EXPECT_EQ(rows[1].body, "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C");
}

TEST(Histport, AnUnknownCodePageHasAnExitCodeOfItsOwnAndReadsNothing) {
  OldClientHome h;
  h.AddAccount("10001", "history-small.db");
  fs::create_directories(h.root / "config/Zarn");
  WriteFileBytes(h.root / "config/Zarn/histport.conf", "code-page = NO-SUCH-PAGE\n");
  // An unknown code page ends the run before any account is converted: there is no output, and
  // UserInfo has not been moved.
  EXPECT_EQ(oldsql::ConverterMain(h.data.string()), oldsql::kUnknownCodePage);
  EXPECT_FALSE(fs::exists(h.Output("10001")));
  EXPECT_TRUE(fs::exists(h.user_info));
}

TEST(Histport, ARunAfterAFailedMoveReplacesTheOutputInsteadOfAddingToIt) {
  OldClientHome h;
  h.AddAccount("10001", "history-small.db");
  // A plain file under the backup name blocks the move, so the run ends with UserInfo still in
  // place and can be repeated.
  WriteFileBytes(h.data / "UserInfo.bak", "a file in the way");
  ASSERT_EQ(oldsql::ConverterMain(h.data.string()), oldsql::kMoveFailed);
  EXPECT_TRUE(fs::exists(h.user_info));
  fs::remove(h.data / "UserInfo.bak");
  ASSERT_EQ(oldsql::ConverterMain(h.data.string()), oldsql::kConverted);
  // A second run that added to an earlier output would give 60 rows.
  EXPECT_EQ(RowCount(h.Output("10001")), 30);
}

TEST(Histport, AnAccountThatFailsPartWayKeepsNothingAndTheOldFolderStays) {
  OldClientHome h;
  // An output of an earlier run for the account whose store is now damaged.
  h.AddAccount("20002", "history-other.db");
  ASSERT_EQ(oldsql::ConverterMain(h.data.string()), oldsql::kConverted);
  // The first run moved the stores away; they are put back so that the second run has something to
  // convert.
  fs::rename(h.data / "UserInfo.bak", h.user_info);
  fs::copy_file(Fixture("truncated.db"), h.user_info / "20002/userinfo.db",
                fs::copy_options::overwrite_existing);
  const std::string earlier_output = ReadFileBytes(h.Output("20002"));
  h.AddAccount("10001", "history-small.db");

  ASSERT_EQ(oldsql::ConverterMain(h.data.string()), oldsql::kAccountFailed);
  EXPECT_TRUE(fs::exists(h.user_info));
  EXPECT_FALSE(fs::exists(h.data / "UserInfo.bak"));
  EXPECT_EQ(ReadFileBytes(h.Output("20002")), earlier_output);
  // The two stores and no work file left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(h.Output("20002").parent_path()),
                          fs::directory_iterator()),
            2);
  // One damaged account does not keep the other from being converted. The count comes last because
  // it changes the store.
  EXPECT_EQ(RowCount(h.Output("10001")), 30);
}

TEST(Histport, NeverReplacesAStoreItDidNotWrite) {
  OldClientHome h;
  h.AddAccount("10001", "history-small.db");
  fs::create_directories(h.Output("10001").parent_path());
  // The 0 byte is appended on its own, since a string made from a plain literal would stop at it.
  const std::string zarns_own = "SQLite format 3" + std::string(1, '\0') + "encrypted pages";
  WriteFileBytes(h.Output("10001"), zarns_own);
  EXPECT_EQ(oldsql::ConverterMain(h.data.string()), oldsql::kNothingConverted);
  EXPECT_EQ(ReadFileBytes(h.Output("10001")), zarns_own);
}

TEST(Histport, AnswersTheExitCodeOfEachKindOfDataFolder) {
  struct Case {
    const char* name;
    std::function<void(OldClientHome&)> prepare;
    int expected;
  };
  const Case cases[] = {
      {"no UserInfo", [](OldClientHome& t) { fs::remove(t.user_info); }, oldsql::kNoUserInfo},
      {"UserInfo without accounts", [](OldClientHome&) {}, oldsql::kNothingConverted},
      {"accounts without userinfo.db",
       [](OldClientHome& t) {
         fs::create_directories(t.user_info / "10001");
         WriteFileBytes(t.user_info / "10001/other.db", "");
       },
       oldsql::kNothingConverted},
      {"read-only, hidden and linked account folders",
       [](OldClientHome& t) {
         fs::permissions(t.AddAccount("10001", "history-small.db"),
                         fs::perms::owner_read | fs::perms::owner_exec);
         t.AddAccount(".10002", "history-small.db");
         fs::create_directories(t.root / "elsewhere");
         fs::copy_file(Fixture("history-small.db"), t.root / "elsewhere/userinfo.db");
         fs::create_directory_symlink(t.root / "elsewhere", t.user_info / "10003");
       },
       oldsql::kNothingConverted},
      {"a store that is no database", [](OldClientHome& t) { t.AddAccount("1", "not-a-db.db"); },
       oldsql::kNothingConverted},
      {"a store that fails part-way", [](OldClientHome& t) { t.AddAccount("1", "truncated.db"); },
       oldsql::kAccountFailed},
      {"a file in the way of the backup name",
       [](OldClientHome& t) {
         t.AddAccount("1", "history-small.db");
         WriteFileBytes(t.data / "UserInfo.bak", "");
       },
       oldsql::kMoveFailed},
      {"a backup folder of an earlier run",
       [](OldClientHome& t) {
         t.AddAccount("1", "history-small.db");
         // A folder under the backup name, unlike a file, does not stop the move, even when it
         // already has content.
         fs::create_directories(t.data / "UserInfo.bak/old");
       },
       oldsql::kConverted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a home of its own, which restores the environment before the next one saves
    // it.
    OldClientHome t;
    c.prepare(t);
    EXPECT_EQ(oldsql::ConverterMain(t.data.string()), c.expected);
    EXPECT_TRUE(fs::is_directory(t.root / "data/Zarn"));
    // UserInfo is gone in two cases only: it was moved after a success, or it was never there.
    // Otherwise it stays for another run.
    EXPECT_EQ(fs::exists(t.user_info),
              c.expected != oldsql::kConverted && c.expected != oldsql::kNoUserInfo);
  }
}

TEST(Histport, WithoutADataFolderAnswersMinusFourAndCreatesNothing) {
  OldClientHome h;
  EXPECT_EQ(oldsql::ConverterMain(""), oldsql::kNoDataFolder);
  EXPECT_FALSE(fs::exists(h.root / "data"));
}

// Runs `body` in a child process as an unprivileged user when the test runs as root (root
// may move any folder), and answers the child's exit code; nullopt when that is not possible.
std::optional<int> RunUnprivileged(const fs::path& tree, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      std::error_code ignored;
      // lchown changes a link itself and not what it points to. The iterator leaves out the top
      // folder of the tree, hence the separate chown below.
      for (const auto& entry : fs::recursive_directory_iterator(tree, ignored)) {
        if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) {
          _exit(200);
        }
      }
      // The group goes first: after setuid the process would no longer have the right to change
      // it.
      if (chown(tree.c_str(), kNobody, kNobody) != 0 || setgid(kNobody) != 0 ||
          setuid(kNobody) != 0) {
        _exit(200);
      }
    }
    // _exit runs no destructors, so the child's copy of the test's home does not delete the
    // folders that the parent still uses. The mask cuts the answer to the 8 bits that an exit
    // status holds.
    _exit(body() & 0xFF);
  }
  int status = 0;
  // Exit code 200 is kept for a child that could not drop its rights, so the body must not answer
  // it.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) == 200) {
    return std::nullopt;
  }
  // The signed cast brings negative answers back: -5 leaves the child as 251 and is read as -5
  // again.
  return static_cast<int8_t>(WEXITSTATUS(status));
}

TEST(Histport, AnswersMinusFiveWhenMovingTheOldFolderIsRefused) {
  OldClientHome h;
  h.AddAccount("10001", "history-small.db");
  fs::create_directories(h.root / "data/Zarn");
  const auto code = RunUnprivileged(h.root.path(), [&h] {
    // Renaming UserInfo needs write permission on the folder that holds it, which is taken away
    // here. Root would be let through all the same, hence the child without its rights.
    fs::permissions(h.data, fs::perms::owner_read | fs::perms::owner_exec);
    return oldsql::ConverterMain(h.data.string());
  });
  if (!code) {
    GTEST_SKIP() << "cannot drop privileges here";
  }
  EXPECT_EQ(*code, oldsql::kMoveDenied);
  EXPECT_TRUE(fs::exists(h.user_info));
}

int RunProgram(const std::vector<std::string>& arguments) {
  const pid_t child = fork();
  if (child == 0) {
    // execv wants the program's name first and a null pointer last. The other pointers lead into
    // the arguments, which stay alive until the program takes over.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(HISTPORT_PROGRAM));
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(HISTPORT_PROGRAM, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A program ended by a signal gives -128; otherwise its exit code comes back signed, as in
  // RunUnprivileged.
  return WIFEXITED(status) ? static_cast<int8_t>(WEXITSTATUS(status)) : -128;
}

TEST(Histport, TheProgramTakesTheDataFolderAsItsOneArgument) {
  OldClientHome h;
  h.AddAccount("10001", "history-small.db");
  EXPECT_EQ(RunProgram({}), oldsql::kNoDataFolder);
  EXPECT_EQ(RunProgram({h.data.string(), "extra"}), oldsql::kNoDataFolder);
  EXPECT_EQ(RunProgram({h.data.string()}), oldsql::kConverted);
  // execv passes the environment on, so the program writes into the home of this test.
  EXPECT_EQ(RowCount(h.Output("10001")), 30);
  EXPECT_EQ(RunProgram({h.data.string()}), oldsql::kNoUserInfo);  // already moved
}

}  // namespace
