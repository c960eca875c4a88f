/*
 * Drives the store through its public calls: values go in as text, bools or numbers, are kept as
 * text, and come back through typed reads. Most tests then check one side effect of a write or
 * removal, namely the change signal, the modified mark or the set of keys left. The posting tests
 * at the end need a Qt application, because PostAdd only queues its addition and the event loop
 * must run before the value shows. Recorders are declared after the store they listen to, so they
 * go first and disconnect from a living signal, except where the reverse order is what is tested.
 */
#include "config/config_impl.h"

#include "support/wait_until.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace jwbase {
namespace {

using Entries = std::map<std::string, std::string>;

// Records every change signal, and whether the store already counted itself modified when the
// slot ran.
class ChangeRecorder : public sigslot::has_slots<> {
 public:
  explicit ChangeRecorder(ConfigImpl& store) : store_(&store) {
    store.changed.connect(this, &ChangeRecorder::OnChanged);
  }
  void OnChanged(const std::string& key, const std::string& value) {
    changes.emplace_back(key, value);
    modified_inside_slot.push_back(store_->IsModified());
  }
  std::vector<std::pair<std::string, std::string>> changes;
  std::vector<bool> modified_inside_slot;

 private:
  // Read only inside the slot, so a recorder may outlive its store as long as no signal fires
  // after that.
  ConfigImpl* store_;
};

TEST(ConfigImpl, ReadsBooleansOnlyFromOneAndTrue) {
  struct Case {
    const char* text;
    bool expected;
  };
  // The match is exact: no case folding and no trimming, so "TRUE" and "1 " both read as false.
  // Nothing distinguishes a stored "0" from unusable text.
  constexpr Case kCases[] = {{"1", true},    {"true", true}, {"TRUE", false},
                             {"yes", false}, {" 1", false},  {"1 ", false},
                             {"0", false},   {"", false},    {"True", false}};
  ConfigImpl store;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    store.SetValue("main.flag", c.text);
    EXPECT_EQ(store.GetBool("main.flag"), c.expected);
  }
  EXPECT_FALSE(store.GetBool("main.missing"));
}

// A conversion must use up the whole text, so "12ab" fails rather than giving 12. The last two
// rows sit on either side of the int64 limit: INT64_MAX converts and one more is refused, not
// clamped.
TEST(ConfigImpl, ConvertsTheWholeTextOrLeavesTheOutputUntouched) {
  struct Case {
    const char* text;
    bool converts;
    int64_t value;
  };
  constexpr Case kCases[] = {{"12", true, 12},
                             {"-5", true, -5},
                             {"+7", true, 7},
                             {" 12", false, 0},
                             {"12 ", false, 0},
                             {"12ab", false, 0},
                             {"", false, 0},
                             {"1.5", false, 0},
                             {"0x10", false, 0},
                             {"9223372036854775807", true, INT64_MAX},
                             {"9223372036854775808", false, 0}};
  ConfigImpl store;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    store.SetValue("main.n", c.text);
    // 99 is none of the expected values, so an output wrongly set to 0 by a failed conversion
    // would show.
    int64_t out = 99;
    EXPECT_EQ(store.GetInt64("main.n", out), c.converts);
    EXPECT_EQ(out, c.converts ? c.value : 99);
  }
  int32_t small = 99;
  // One above INT32_MAX: it would fit an int64, so the range check has to follow the type of the
  // output.
  store.SetValue("main.n", "2147483648");
  EXPECT_FALSE(store.GetValue("main.n", small));
  EXPECT_EQ(small, 99);
  EXPECT_FALSE(store.GetValue("main.missing", small));

  std::string text;
  // Reading as a string does no conversion, so the outer spaces survive although the numeric reads
  // above reject them.
  store.SetValue("main.s", " spaced text ");
  ASSERT_TRUE(store.GetValue("main.s", text));
  EXPECT_EQ(text, " spaced text ");
}

TEST(ConfigImpl, SignalsEverySetBeforeMarkingItselfModified) {
  ConfigImpl store;
  ChangeRecorder recorder(store);
  EXPECT_TRUE(store.SetValue("main.top-most", true));
  // Setting the same value again still signals; the store does not compare old and new, which is
  // why the expected list holds this key twice.
  EXPECT_TRUE(store.SetValue("main.top-most", true));
  EXPECT_TRUE(store.SetValue("main.port", 5222));
  EXPECT_TRUE(store.SetValue("main.off", false));
  EXPECT_EQ(store.GetString("main.top-most"), "1");
  EXPECT_EQ(store.GetString("main.off"), "0");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"main.top-most", "1"}, {"main.top-most", "1"}, {"main.port", "5222"}, {"main.off", "0"}};
  EXPECT_EQ(recorder.changes, expected);
  // Only the first entry can tell the order, since by the second signal the mark left by the first
  // set may already be up.
  EXPECT_FALSE(recorder.modified_inside_slot.front());
  EXPECT_TRUE(store.IsModified());
}

// A key counts as run-time state when its "run" step comes first or directly after the user step.
// Such values can be read like others but raise no signal and leave the store unmodified, so they
// alone give no reason to save.
TEST(ConfigImpl, StoresRunTimeKeysSilently) {
  ConfigImpl store;
  ChangeRecorder recorder(store);
  store.SetValue("run.login-id", "ann");
  store.SetValue("user-1.run.quite-rawvalue", "quiet.enable");
  EXPECT_EQ(store.GetString("run.login-id"), "ann");
  EXPECT_EQ(store.GetString("user-1.run.quite-rawvalue"), "quiet.enable");
  EXPECT_TRUE(recorder.changes.empty());
  EXPECT_FALSE(store.IsModified());
}

TEST(ConfigImpl, RefusesANullText) {
  ConfigImpl store;
  ChangeRecorder recorder(store);
  // The cast makes the argument a null text pointer, so the overload for C strings is the one
  // under test. A refused set leaves no trace: no key and no signal.
  EXPECT_FALSE(store.SetValue("main.x", static_cast<const char*>(nullptr)));
  EXPECT_FALSE(store.Contains("main.x"));
  EXPECT_TRUE(recorder.changes.empty());
}

// Add reads the old value as a number and falls back to 0: the missing key gives 0 + 3 = 3, "many"
// gives 0 + 4 = 4, and "10" gives 10 - 2 = 8. Text that is not a number is therefore overwritten.
TEST(ConfigImpl, AddCountsAMissingOrNonNumericValueAsZero) {
  ConfigImpl store;
  store.Add("stat.a", 3);
  store.SetValue("stat.b", "many");
  store.Add("stat.b", 4);
  store.SetValue("stat.c", "10");
  store.Add("stat.c", -2);
  EXPECT_EQ(store.GetString("stat.a"), "3");
  EXPECT_EQ(store.GetString("stat.b"), "4");
  EXPECT_EQ(store.GetString("stat.c"), "8");
}

TEST(ConfigImpl, AddHoldsACountAtTheLimitsInsteadOfOverflowing) {
  struct Case {
    const char* stored;
    int64_t delta;
    const char* sum;
  };
  // The second row has room for only 7 more, so adding 100 stops at the limit instead of wrapping
  // to a negative count. The last row shows that a count at the limit is not stuck there: taking 7
  // away gives the exact result.
  const Case cases[] = {{"9223372036854775807", 1, "9223372036854775807"},
                        {"9223372036854775800", 100, "9223372036854775807"},
                        {"-9223372036854775808", -1, "-9223372036854775808"},
                        {"9223372036854775807", -7, "9223372036854775800"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ConfigImpl store;
    store.SetValue("stat.n", c.stored);
    store.Add("stat.n", c.delta);
    EXPECT_EQ(store.GetString("stat.n"), c.sum);
  }
}

// The prefix is compared as plain text, without regard to dots. So "user-1" also takes
// "user-10.x", while "user-1." spares it and the bare "user-1". Callers that mean one user must
// pass the final dot, and an empty prefix empties the store.
TEST(ConfigImpl, RemoveBranchTakesEveryKeyBeginningWithThePrefix) {
  const std::vector<std::string> keys = {"user-1", "user-1.a", "user-1.b.c", "user-10.x", "z"};
  struct Case {
    const char* prefix;
    std::vector<std::string> kept;
  };
  const Case kCases[] = {{"user-1.", {"user-1", "user-10.x", "z"}},
                         {"user-1", {"z"}},
                         {"", {}},
                         {"nothing", keys}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.prefix);
    ConfigImpl store;
    for (const auto& key : keys) {
      store.SetValue(key, "v");
    }
    int signals = 0;
    struct Counter : sigslot::has_slots<> {
      int* count;
      void On(const std::string&, const std::string&) { ++*count; }
    } counter;
    counter.count = &signals;
    // Connected after the keys are filled in, so that the count covers the removal alone.
    store.changed.connect(&counter, &Counter::On);
    const bool was_modified = store.IsModified();
    store.RemoveBranch(c.prefix);
    std::vector<std::string> kept;
    // Entries come in key order, so each list of kept keys has to be written in that order too.
    for (const auto& [key, value] : store.Entries()) kept.push_back(key);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(signals, 0);
    // The sets above have already marked the store, so this checks that a removal does not take
    // the mark back.
    EXPECT_EQ(store.IsModified(), was_modified);
  }
}

// Unlike RemoveBranch, a match must end at a dot or at the end of the key: "user-1" takes "user-1"
// and "user-1.x" but not "user-12.x". A prefix that already ends in a dot, as "stat.", takes the
// key equal to it and all below, but not "stats.x".
TEST(ConfigImpl, RemoveSubtreeTakesWholeKeySteps) {
  struct Case {
    const char* prefix;
    std::vector<std::string> removed;
  };
  const std::vector<std::string> keys = {"stat.",        "stat.a",   "stat.b.c",  "stats.x",
                                         "user-1",       "user-1.x", "user-12.x", "sound",
                                         "sound.enable", "soundx"};
  const Case kCases[] = {{"stat.", {"stat.", "stat.a", "stat.b.c"}},
                         {"user-1", {"user-1", "user-1.x"}},
                         {"sound", {"sound", "sound.enable"}},
                         {"stat.b", {"stat.b.c"}},
                         {"nothing", {}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.prefix);
    ConfigImpl store;
    for (const auto& key : keys) {
      store.SetValue(key, "v");
    }
    const bool was_modified = store.IsModified();
    store.RemoveSubtree(c.prefix);
    for (const auto& key : keys) {
      const bool removed = std::find(c.removed.begin(), c.removed.end(), key) != c.removed.end();
      EXPECT_EQ(store.Contains(key), !removed) << key;
    }
    EXPECT_EQ(store.IsModified(), was_modified);
  }
}

TEST(ConfigImpl, GetBranchReturnsFullKeysBelowThePrefix) {
  ConfigImpl store;
  // Only two of these belong to the branch. The key equal to the prefix is left out, as are those
  // whose next character is a space or 0x7f, and "stats.x" differs at the dot.
  for (const char* key : {"stat.", "stat.a", "stat.b", "stat. space", "stat.\x7f", "stats.x"}) {
    store.SetValue(key, key);
  }
  // The old entry must be gone afterwards: the output is replaced, not added to.
  Entries out = {{"stale", "entry"}};
  const Entries expected = {{"stat.a", "stat.a"}, {"stat.b", "stat.b"}};
  EXPECT_EQ(store.GetBranch("stat.", out), expected);
  EXPECT_EQ(out, expected);
}

TEST(ConfigImpl, DestroyedStoreLeavesNoConnectionBehind) {
  // Both objects are on the heap so that the test can destroy the store first, the reverse of the
  // usual order.
  auto store = std::make_unique<ConfigImpl>();
  auto recorder = std::make_unique<ChangeRecorder>(*store);
  store.reset();
  recorder.reset();  // would touch the freed signal if the store had not disconnected
  SUCCEED();
}

class ConfigImplPosting : public ::testing::Test {
 protected:
  int argc_ = 1;
  char name_[8] = "config";
  char* argv_[2] = {name_, nullptr};
  // QCoreApplication keeps referring to argc and argv, so they are declared above it and thereby
  // outlive it.
  QCoreApplication app_{argc_, argv_};
};

TEST_F(ConfigImplPosting, AddsFromOtherThreadsArriveOnTheOwnThread) {
  ConfigImpl store;
  std::vector<Qt::HANDLE> slot_threads;
  struct ThreadRecorder : sigslot::has_slots<> {
    std::vector<Qt::HANDLE>* threads;
    void OnChanged(const std::string&, const std::string&) {
      threads->push_back(QThread::currentThreadId());
    }
  } thread_recorder;
  thread_recorder.threads = &slot_threads;
  store.changed.connect(&thread_recorder, &ThreadRecorder::OnChanged);

  constexpr int kPosts = 500;
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&store] {
      for (int i = 0; i < kPosts; ++i) {
        store.PostAdd("stat.rest-req", 1);
      }
    });
  }
  for (auto& worker : workers) {
    // Once all threads are joined, each of the 4 * 500 = 2000 additions is queued, so the check
    // below cannot pass merely because a worker was slow.
    worker.join();
  }
  EXPECT_FALSE(store.Contains("stat.rest-req"));  // nothing runs before the loop does
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&store] { return store.GetString("stat.rest-req") == std::to_string(4 * kPosts); },
      std::chrono::seconds(10)));
  // The vector has no lock: it relies on what is checked here, that each slot runs on the thread
  // that owns the store.
  for (const auto thread : slot_threads) {
    ASSERT_EQ(thread, QThread::currentThreadId());
  }
}

TEST_F(ConfigImplPosting, DropsAddsStillQueuedWhenTheStoreGoes) {
  auto store = std::make_unique<ConfigImpl>();
  // Joining ensures that the addition is already queued when the store is destroyed.
  std::thread([&store] { store->PostAdd("stat.x", 1); }).join();
  store.reset();
  QCoreApplication::processEvents();  // would run Add on the freed store
  SUCCEED();
}

}  // namespace
}  // namespace jwbase
