/*
 * Exercises how ConfigImpl reads, flattens and writes config files, with boost's own INFO writer
 * as the reference for the exact bytes. A test typically writes a file into a temporary folder,
 * loads it, compares the dotted keys, then saves and compares the bytes on disk. Tests of the
 * proxy password also run a Qt event loop, because a store gets its keyring answers only while
 * events are processed. The last tests cover failed writes, the replacement of a file's contents
 * and the reading of XML behind a byte order mark.
 */
#include "config/config_file.h"
#include "config/config_impl.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QCoreApplication>

#include <boost/property_tree/info_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <sstream>

namespace jwbase {
namespace {

namespace pt = boost::property_tree;
using Entries = std::map<std::string, std::string>;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Builds a node that has data and no children, so the trees below can be written as one push_back
// per line.
pt::ptree Leaf(const std::string& data) {
  pt::ptree leaf;
  leaf.data() = data;
  return leaf;
}

// The tree from which boost's own writer made tests/fixtures/config/mainsys.conf: quoting,
// escapes, UTF-8, an empty value and an interior node that has data of its own.
pt::ptree MainsysTree() {
  // write_info emits children in the order they were pushed, so this order is part of the expected
  // bytes. Keep the keys sorted as they are now when adding one.
  pt::ptree chat, main, proxy, sound, tree, node, root;
  chat.push_back({"chatstates", Leaf("1")});
  chat.push_back({"get-msg-key", Leaf("720983")});
  main.push_back({"Language", Leaf("EN-US")});
  main.push_back({"cache-folder", Leaf("/home/ann/My Cache")});
  main.push_back({"empty", Leaf("")});
  main.push_back({"nick", Leaf("\xe5\xbc\xa0\xe4\xb8\x89")});
  main.push_back({"skin", Leaf("default")});
  main.push_back({"title", Leaf("say \"hi\"; {now}")});
  proxy.push_back({"host", Leaf("127.0.0.1")});
  proxy.push_back({"port", Leaf("8080")});
  proxy.push_back({"type", Leaf("1")});
  sound.push_back({"message", Leaf("sounds\\message.wav")});
  node.data() = "interior data";
  node.push_back({"leaf", Leaf("x")});
  tree.push_back({"node", node});
  // In a sorted map of dotted keys, "tree.node-b" falls between "tree.node" and "tree.node.leaf",
  // because '-' sorts before '.'. A save must still put leaf inside the one existing node, and
  // this sibling is what tests that.
  tree.push_back({"node-b", Leaf("y")});
  root.push_back({"chat", chat});
  root.push_back({"main", main});
  root.push_back({"proxy", proxy});
  root.push_back({"sound", sound});
  root.push_back({"tree", tree});
  return root;
}

// The per-user file of user 123, as boost wrote tests/fixtures/config/kerv123.conf.
pt::ptree UserTree() {
  pt::ptree chat, main, sound, user, root;
  chat.push_back({"no-face", Leaf("1")});
  main.push_back({"hot-key", Leaf("720983")});
  sound.push_back({"enable", Leaf("0")});
  sound.push_back({"online", Leaf("sounds\\showonline.wav")});
  user.push_back({"chat", chat});
  user.push_back({"main", main});
  user.push_back({"sound", sound});
  root.push_back({"user-123", user});
  return root;
}

// A statistics file with a branch of another writer, as boost wrote
// tests/fixtures/config/main.stat.
pt::ptree StatTree() {
  pt::ptree stat, info, other, root;
  stat.push_back({"100110", Leaf("5")});
  stat.push_back({"100153", Leaf("2")});
  info.push_back({"os", Leaf("Linux 6.1")});
  other.push_back({"keep", Leaf("1")});
  root.push_back({"info", info});
  root.push_back({"other", other});
  root.push_back({"stat", stat});
  return root;
}

// Uses the writer's default settings, which indent each level by four spaces.
std::string WrittenByBoost(const pt::ptree& tree) {
  std::ostringstream out;
  pt::write_info(out, tree);
  return out.str();
}

// What MainsysTree becomes once flattened, with quotes and escapes resolved. An interior node
// without data, such as chat, has no entry of its own, while the leaf main.empty keeps an entry
// with an empty value. tree.node has data and a child, so it gives two entries.
const Entries kMainsysEntries = {
    {"chat.chatstates", "1"},
    {"chat.get-msg-key", "720983"},
    {"main.Language", "EN-US"},
    {"main.cache-folder", "/home/ann/My Cache"},
    {"main.empty", ""},
    {"main.nick", "\xe5\xbc\xa0\xe4\xb8\x89"},
    {"main.skin", "default"},
    {"main.title", "say \"hi\"; {now}"},
    {"proxy.host", "127.0.0.1"},
    {"proxy.port", "8080"},
    {"proxy.type", "1"},
    {"sound.message", "sounds\\message.wav"},
    {"tree.node", "interior data"},
    {"tree.node.leaf", "x"},
    {"tree.node-b", "y"},
};

// gtest builds a new fixture object for each test, so each one starts with its own temporary
// folder and no files left by another.
class ConfigImplFile : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Returns the full path so that the call can be nested directly inside Load.
  std::string Write(const std::string& name, const std::string& bytes) const {
    WriteFileBytes(Path(name), bytes);
    return Path(name);
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no guaranteed order, so the names are sorted before they are
    // compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
};

TEST_F(ConfigImplFile, RoundTripsFilesOfBoostsWriterByteForByte) {
  const std::pair<const char*, pt::ptree> kFixtures[] = {
      {"mainsys.conf", MainsysTree()}, {"kerv123.conf", UserTree()}, {"main.stat", StatTree()}};
  for (const auto& [name, tree] : kFixtures) {
    SCOPED_TRACE(name);
    const auto fixture = testing_support::FixturePath("config") / name;
    const std::string original = ReadFileBytes(fixture);
    // Checked before ConfigImpl is involved: if a tree and its fixture drift apart, the test stops
    // here instead of blaming the load or the save below.
    ASSERT_EQ(original, WrittenByBoost(tree));  // the fixture is boost's own output
    ConfigImpl store;
    ASSERT_TRUE(store.Load(testing_support::CopyFixture(fixture, dir_.path()).string()));
    ASSERT_TRUE(store.SaveTo(Path("saved")));
    EXPECT_EQ(ReadFileBytes(Path("saved")), original);
  }
}

TEST_F(ConfigImplFile, FlattensTheFixtureToDottedKeys) {
  const std::string fixture = ReadFileBytes(testing_support::FixturePath("config/mainsys.conf"));
  ConfigImpl store;
  ASSERT_TRUE(store.Load(Write("mainsys.conf", fixture)));
  EXPECT_EQ(store.Entries(), kMainsysEntries);
  // Loading does not count as a change, so a Save right after it would have nothing to write.
  EXPECT_FALSE(store.IsModified());
}

TEST_F(ConfigImplFile, SkipsEachByteOrderMark) {
  const std::string fixture = ReadFileBytes(testing_support::FixturePath("config/mainsys.conf"));
  // The marks are those of UTF-8 and of UTF-16 in both byte orders. The bytes behind them stay the
  // same UTF-8 text in all three rounds, so the mark is only skipped and does not select a
  // decoding.
  for (const char* mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(mark)));
    ConfigImpl store;
    ASSERT_TRUE(store.Load(Write("marked.conf", mark + fixture)));
    EXPECT_EQ(store.Entries(), kMainsysEntries);
  }
}

TEST_F(ConfigImplFile, KeepsTheFirstOccurrenceOfADuplicatedPath) {
  ConfigImpl store;
  // The second main block is merged into the first: its skin is dropped because main.skin is
  // already "first", but top-most is new and is kept.
  ASSERT_TRUE(store.Load(Write("dup.conf",
                               "main\n{\n    skin first\n    skin second\n}\n"
                               "main\n{\n    skin third\n    top-most 1\n}\n")));
  const Entries expected = {{"main.skin", "first"}, {"main.top-most", "1"}};
  EXPECT_EQ(store.Entries(), expected);
}

TEST_F(ConfigImplFile, StoresNoTopLevelNode) {
  ConfigImpl one;
  ASSERT_TRUE(one.Load(Write("one.conf", "main\n{\n    top-most 1\n}\n")));
  EXPECT_EQ(one.Entries(), (Entries{{"main.top-most", "1"}}));

  ConfigImpl only_top;
  // The line parses, but its key has no dot and yields no entry. A load that ends with no entries
  // answers false.
  EXPECT_FALSE(only_top.Load(Write("top.conf", "main 1\n")));
  EXPECT_TRUE(only_top.Entries().empty());
}

TEST_F(ConfigImplFile, AnswersFalseForAnUnusableFileAndWritesNothingOverIt) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case kCases[] = {{"empty", ""},
                         {"blank", "  \n\n"},
                         {"one byte", "m"},
                         {"unclosed brace", "main\n{\n    skin default\n"},
                         {"stray brace", "}\nmain\n{\n    skin a\n}\n"},
                         {"only a mark", "\xEF\xBB\xBF"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("mainsys.conf", c.bytes);
    ConfigImpl store;
    // This value must be gone after the failed load, while the run. key set next must survive it:
    // a failed load clears the ordinary entries and does not bring the old ones back.
    store.SetValue("main.stale", "x");
    store.SetValue("run.config-file", path);
    EXPECT_FALSE(store.Load(path));
    EXPECT_EQ(store.Entries(), (Entries{{"run.config-file", path}}));
    store.Save();  // nothing changed since the load: the file stays as it was
    EXPECT_EQ(ReadFileBytes(path), c.bytes);
  }
  ConfigImpl store;
  EXPECT_FALSE(store.Load(Path("missing.conf")));
  EXPECT_FALSE(std::filesystem::exists(Path("missing.conf")));
}

TEST_F(ConfigImplFile, KeepsRunTimeKeysThroughALoadAndNeverSavesThem) {
  ConfigImpl store;
  // Set before the load, this value wins over /stale/dir in the file. commdata-dir has no live
  // value, so the file's one is taken. For main.skin it is the other way round, and the file wins.
  store.SetValue("run.config-dir", "/live/dir");
  store.SetValue("main.skin", "replaced by the file");
  ASSERT_TRUE(store.Load(Write("run.conf",
                               "run\n{\n    config-dir /stale/dir\n    commdata-dir /common\n}\n"
                               "main\n{\n    skin blue\n}\n")));
  const Entries expected = {
      {"main.skin", "blue"}, {"run.commdata-dir", "/common"}, {"run.config-dir", "/live/dir"}};
  EXPECT_EQ(store.Entries(), expected);

  // This key is missing from the saved bytes too: a run part in the middle of a path is enough to
  // keep a key out of the file.
  store.SetValue("main.x.run.y", "z");
  ASSERT_TRUE(store.SaveTo(Path("saved.conf")));
  EXPECT_EQ(ReadFileBytes(Path("saved.conf")), "main\n{\n    skin blue\n}\n");
}

TEST_F(ConfigImplFile, SavesAKeyThatIsAlsoAPathAsAnInteriorNodesData) {
  ConfigImpl store;
  // The key a.b is both a value and the parent of a.b.c. In the file its value x stands on the
  // node's own line, with the block for c below it, and loading that gives both entries back.
  store.SetValue("a.b", "x");
  store.SetValue("a.b.c", "y");
  ASSERT_TRUE(store.SaveTo(Path("nested.conf")));
  EXPECT_EQ(ReadFileBytes(Path("nested.conf")), "a\n{\n    b x\n    {\n        c y\n    }\n}\n");
  ConfigImpl reloaded;
  ASSERT_TRUE(reloaded.Load(Path("nested.conf")));
  EXPECT_EQ(reloaded.Entries(), (Entries{{"a.b", "x"}, {"a.b.c", "y"}}));
}

TEST_F(ConfigImplFile, SaveWritesOnlyAModifiedStoreToItsConfigFile) {
  ConfigImpl without_path;
  without_path.SetValue("main.skin", "blue");
  // With no run.config-file entry, Save has no target and leaves the folder empty even though the
  // store is modified.
  without_path.Save();
  EXPECT_TRUE(FolderEntries().empty());

  ConfigImpl store;
  // Setting a run. key does not mark the store as modified, so the first Save writes nothing. Only
  // the change of main.skin makes the second one write.
  store.SetValue("run.config-file", Path("mainsys.conf"));
  store.Save();
  EXPECT_TRUE(FolderEntries().empty());  // not modified yet
  store.SetValue("main.skin", "blue");
  store.Save();
  EXPECT_EQ(ReadFileBytes(Path("mainsys.conf")), "main\n{\n    skin blue\n}\n");
}

// The keyring answers through the application's mailbox: these tests have an application.
class ConfigImplSecrets : public ConfigImplFile {
 protected:
  // Runs the event loop until `store` has its answers from the keyring.
  [[nodiscard]] static bool Settle(const ConfigImpl& store) {
    // Waiting has to process events, since a plain sleep would never deliver the answers. Callers
    // assert the result, so that a timeout ends the test before it looks at values that have not
    // arrived.
    return testing_support::WaitUntilProcessingEvents([&] { return !store.SecretsPending(); },
                                                      std::chrono::seconds(30));
  }

  // QCoreApplication keeps a reference to argc and uses argv for as long as it lives. These
  // members are therefore declared before app_, which makes them initialized earlier and destroyed
  // later.
  int argc_ = 1;
  char name_[8] = "config";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_{argc_, argv_};
};

TEST_F(ConfigImplSecrets, TheProxyPasswordLivesInTheKeyringAndAPlainOneOfAnOldFileMovesThere) {
  const std::string secret = "pr0xy secret";
  {
    ConfigImpl store;
    store.SetValue("proxy.username", "ann");
    store.SetValue("proxy.passwd", secret);
    ASSERT_TRUE(store.SaveTo(Path("mainsys.conf")));
    // Waits for the keyring before the store goes out of scope, so that the password is in place
    // when the next store asks for it.
    ASSERT_TRUE(Settle(store));
  }
  EXPECT_EQ(ReadFileBytes(Path("mainsys.conf")).find(secret), std::string::npos);
  ConfigImpl reloaded;
  ASSERT_TRUE(reloaded.Load(Path("mainsys.conf")));
  ASSERT_TRUE(Settle(reloaded));
  EXPECT_EQ(reloaded.GetString("proxy.passwd"), secret);
  // A password filled in from the keyring is not a change by the user and must not cause another
  // write of the file.
  EXPECT_FALSE(reloaded.IsModified());

  // A file of an earlier version holds the password in clear: it is read, and the next save
  // replaces it by the keyring's reference.
  const std::string old = Write("old.conf", "proxy\n{\n    passwd \"old secret\"\n}\n");
  ConfigImpl store;
  store.SetValue("run.config-file", old);
  ASSERT_TRUE(store.Load(old));
  EXPECT_EQ(store.GetString("proxy.passwd"), "old secret");
  // Reading a password in clear marks the store as modified. Without that the Save below would do
  // nothing and the clear text would stay in the file.
  EXPECT_TRUE(store.IsModified());
  store.Save();
  ASSERT_TRUE(Settle(store));
  EXPECT_EQ(ReadFileBytes(old).find("old secret"), std::string::npos);
  ConfigImpl again;
  ASSERT_TRUE(again.Load(old));
  ASSERT_TRUE(Settle(again));
  EXPECT_EQ(again.GetString("proxy.passwd"), "old secret");
}

// An answer for an earlier load, or for a key the user set meanwhile, changes nothing.
TEST_F(ConfigImplSecrets, ALateAnswerOfTheKeyringNeverOverwritesANewerValue) {
  {
    ConfigImpl store;
    store.SetValue("proxy.passwd", "kept");
    ASSERT_TRUE(store.SaveTo(Path("a.conf")));
    ASSERT_TRUE(Settle(store));
  }
  ConfigImpl typed;
  ASSERT_TRUE(typed.Load(Path("a.conf")));
  // Set before the event loop has run, so the keyring's answer to the load arrives during Settle,
  // after the newer value is already there.
  typed.SetValue("proxy.passwd", "typed meanwhile");
  ASSERT_TRUE(Settle(typed));
  EXPECT_EQ(typed.GetString("proxy.passwd"), "typed meanwhile");

  const std::string other = Write("b.conf", "main\n{\n    x \"1\"\n}\n");
  ConfigImpl reloaded;
  ASSERT_TRUE(reloaded.Load(Path("a.conf")));
  // The second file has no password. The answer to the first load can still arrive after this one,
  // and it must not add the key to entries that now come from b.conf.
  ASSERT_TRUE(reloaded.Load(other));
  ASSERT_TRUE(Settle(reloaded));
  EXPECT_FALSE(reloaded.Contains("proxy.passwd"));
}

TEST_F(ConfigImplFile, SaveToAMissingFolderFails) {
  ConfigImpl store;
  store.SetValue("main.skin", "blue");
  // SaveTo does not create missing folders; it answers false.
  EXPECT_FALSE(store.SaveTo(Path("no/such/folder/mainsys.conf")));
}

// A write that runs out of room half-way (the file size limit stands in for a full disk) must
// leave the previous file whole and no temporary file behind.
TEST_F(ConfigImplFile, AnInterruptedWriteLeavesTheOldFileIntact) {
  const std::string old_bytes = "main\n{\n    skin old\n}\n";
  const std::string path = Write("mainsys.conf", old_bytes);
  // The size limit holds for a whole process and its hard part cannot be raised again without
  // privilege, so it is set in a child and the other tests keep writing normally.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The default action of SIGXFSZ would kill the child, and the WIFEXITED check below would
    // fail.
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    const rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    ConfigImpl store;
    // The 500 lines of about 52 bytes come to some 26 KB, far beyond the limit of 4096 bytes, so
    // the write breaks off part of the way through.
    for (int i = 0; i < 500; ++i) {
      store.SetValue("main.key" + std::to_string(i), std::string(40, 'v'));
    }
    // The exit code is turned round: 0 means that the save failed as expected. _exit also keeps
    // the child from running the fixture's destructors and the remaining tests on its copy of the
    // process.
    _exit(store.SaveTo(path) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save should have failed";
  EXPECT_EQ(ReadFileBytes(path), old_bytes);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"mainsys.conf"});
}

TEST(ReplaceFileContents, ReplacesTheFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = (dir / "f").string();
  WriteFileBytes(path, "old");
  ASSERT_TRUE(ReplaceFileContents(path, "new"));
  EXPECT_EQ(ReadFileBytes(path), "new");
  // The distance between the begin and end iterators is the number of entries in the folder; 1
  // means that only the file itself is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(ReadXmlFile, SkipsAByteOrderMarkBeforeTheXml) {
  // The round without a mark makes sure that the check for one does not swallow the first bytes of
  // plain XML.
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    std::istringstream in(mark + "<manifest><version>1.127</version></manifest>");
    pt::ptree tree;
    ReadXmlFile(in, tree);
    EXPECT_EQ(tree.get<std::string>("manifest.version"), "1.127");
  }
}

}  // namespace
}  // namespace jwbase
