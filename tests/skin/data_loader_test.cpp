/*
 * Pins down how typed values are read from a skin description and how long an answer lasts. The
 * first read of a key settles its value, later reads repeat it, and a reload makes the loader look
 * again. Further tests follow references between nodes, call members through keys, and check that
 * a failed load leaves the earlier description usable. Most work on short texts in memory, while
 * the reference tests share one fixture file.
 */
#include "skin/data_loader.h"

#include "skin_test_support.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using jwbase::DataLoader;
using skin_test::MemoryLoader;

class DataLoaderWithReferences : public testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test reads from a loader that
  // has no description.
  void SetUp() override {
    ASSERT_TRUE(loader.LoadFromFile(testing_support::FixturePath("skin/references.info")));
  }
  MemoryLoader loader;
};

TEST(DataLoader, KeepsTheFirstDefaultOfAnAbsentKeyUntilTheNextLoad) {
  MemoryLoader loader("a 1\n");
  EXPECT_EQ(loader.Get<int>("missing", 5), 5);
  // The first read stored its default 5 under the key, so the 7 passed now is not used. After the
  // reload the node exists and its 3 replaces the stored default.
  EXPECT_EQ(loader.Get<int>("missing", 7), 5);
  EXPECT_EQ(loader.Lookup<int>("missing", 7).state, DataLoader::kSettled);
  loader.Reload("missing 3\n");
  EXPECT_EQ(loader.Get<int>("missing", 7), 3);
}

TEST(DataLoader, KeepsThePreviousValueWhenTheReloadedSkinLacksTheKey) {
  MemoryLoader loader("a 1\nb 2\n");
  EXPECT_EQ(loader.Get<int>("a", 0), 1);
  EXPECT_EQ(loader.Get<int>("b", 0), 2);
  loader.Reload("b 3\n");
  // The reloaded text has no "a", so the earlier 1 wins over the default 0, and below over the
  // default 5 as well.
  EXPECT_EQ(loader.Get<int>("a", 0), 1);
  // Read once after the load, and settled on the previous value until the next load.
  EXPECT_EQ(loader.Lookup<int>("a", 0).state, DataLoader::kSettled);
  EXPECT_EQ(loader.Get<int>("a", 5), 1);
  EXPECT_EQ(loader.Get<int>("b", 0), 3);
  loader.Reload("a 9\n");
  EXPECT_EQ(loader.Get<int>("a", 0), 9);
  EXPECT_EQ(loader.Lookup<int>("a", 0).state, DataLoader::kFound);
}

TEST(DataLoader, CachesAValueUntilTheSkinIsMarkedStale) {
  MemoryLoader loader("a 1\n");
  EXPECT_EQ(loader.Get<int>("a", 0), 1);
  loader.Load("a 2\n");  // not marked stale: the cache answers
  EXPECT_EQ(loader.Get<int>("a", 0), 1);
  loader.MarkAllStale();
  EXPECT_EQ(loader.Get<int>("a", 0), 2);
}

// ReadMember returns false and leaves the target alone while the key has no entry. GetOnce then
// yields 0 for the same key and leaves an entry behind, so the repeated call returns true and
// overwrites 42 with 0.
TEST(DataLoader, ReadMemberCountsOnlyFoundEntries) {
  MemoryLoader loader("a 4\n");
  int target = 42;
  EXPECT_FALSE(loader.ReadMember("absent", target));
  EXPECT_EQ(target, 42);
  EXPECT_EQ(loader.GetOnce<int>("absent"), 0);
  EXPECT_TRUE(loader.ReadMember("absent", target));
  EXPECT_EQ(target, 0);
  EXPECT_TRUE(loader.ReadMember("a", target));
  EXPECT_EQ(target, 4);
}

TEST(DataLoader, GivesTypesTheNextSequenceNumbersOnFirstUse) {
  // Types local to this test cannot have been numbered by another one, so their first use happens
  // here.
  struct FirstType {};
  struct SecondType {};
  const int first = DataLoader::TypeKey<FirstType>();
  // This call takes a number itself, so the next type gets the one after it: if it returns 9,
  // SecondType becomes 10. Asking for FirstType again takes no new number.
  const int before = jwbase::NextSequenceNumber();
  EXPECT_EQ(DataLoader::TypeKey<SecondType>(), before + 1);
  EXPECT_EQ(DataLoader::TypeKey<FirstType>(), first);
  EXPECT_GT(first, 0);
}

TEST_F(DataLoaderWithReferences, FollowsPrefixesAndLetsTheMoreSpecificReferenceWin) {
  // NcWindow -> Base.closebox.size = 5, then NcWindow.closebox -> Button.size = 7.
  EXPECT_EQ(loader.Get<int>("NcWindow.closebox.size", 0), 7);
  EXPECT_EQ(loader.Get<int>("NcWindow.closebox.depth", 0), 6);
  EXPECT_EQ(loader.Get<int>("NcWindow.closebox.width", 0), 3);
  EXPECT_EQ(loader.Get<int>("Own.size", 0), 9);   // its own value
  EXPECT_EQ(loader.Get<int>("Own.width", 0), 3);  // from its reference
  EXPECT_EQ(loader.Get<int>("Plain.a.width", 0), 3);
}

// A cycle must end in the caller's default, and ReadMember must report nothing found and leave the
// target at 8.
TEST_F(DataLoaderWithReferences, EndsReferenceCyclesAndMissingTargets) {
  EXPECT_EQ(loader.Get<int>("CycleA.x", -1), -1);
  EXPECT_EQ(loader.Get<int>("CycleB", -1), -1);
  EXPECT_EQ(loader.Get<int>("NcWindow.nothing.at.all", -1), -1);
  int target = 8;
  EXPECT_FALSE(loader.ReadMember("CycleA.x", target));
  EXPECT_EQ(target, 8);
}

// The node ".a" holds a reference to Button, whose width is 3, yet the lookup gives the default -1
// because of the leading dot. "Plain.a.width" above does reach the 3.
TEST_F(DataLoaderWithReferences, NeverFollowsReferencesForAKeyBeginningWithADot) {
  EXPECT_EQ(loader.Get<int>(".a.width", -1), -1);
  EXPECT_EQ(loader.GetText(".a"), "@Button");  // the node is there all the same
}

TEST_F(DataLoaderWithReferences, FindsTextsAndInvokesActions) {
  ASSERT_NE(loader.Find("Label"), nullptr);
  EXPECT_EQ(*loader.Find("Label"), "Hello world");
  EXPECT_EQ(loader.Find("Nothing"), nullptr);
  ASSERT_NE(loader.FindString("Label"), nullptr);
  EXPECT_EQ(*loader.FindString("Label"), QStringLiteral("Hello world"));

  struct Counter {
    int calls = 0;
    int value = 0;
    void Call() { ++calls; }
    void Set(int v) { value = v; }
  } counter;
  EXPECT_TRUE(loader.ReadAndInvoke("Action", counter, &Counter::Call));
  // Label exists but holds ordinary text, so it does not trigger the call; of the three keys only
  // Action raises the counter.
  EXPECT_FALSE(loader.ReadAndInvoke("Label", counter, &Counter::Call));
  EXPECT_FALSE(loader.ReadAndInvoke("Nothing", counter, &Counter::Call));
  EXPECT_EQ(counter.calls, 1);

  EXPECT_TRUE(loader.ReadAndSet<int>("Button.width", counter, &Counter::Set));
  EXPECT_EQ(counter.value, 3);
  // The setter may also be a callable that takes the object and the value: size 7 is stored as 70.
  // The absent key below calls nothing, so 70 stays.
  EXPECT_TRUE(
      loader.ReadAndSet<int>("Button.size", counter, [](Counter& c, int v) { c.value = v * 10; }));
  EXPECT_EQ(counter.value, 70);
  EXPECT_FALSE(loader.ReadAndSet<int>("Button.none", counter, &Counter::Set));
  EXPECT_EQ(counter.value, 70);
}

TEST(DataLoader, KeepsTheDescriptionInForceWhenALoadFails) {
  const char* const kBroken[] = {
      "a {\n",                         // unclosed block
      "}\n",                           // unmatched brace
      "#include \"/etc/hostname\"\n",  // a skin may not read other files
      "  #  include \"other.info\"\n",
  };
  // One loader goes through all the broken texts in turn, so "kept" has to survive each failure
  // and not just the first.
  MemoryLoader loader("kept 1\n");
  for (const char* text : kBroken) {
    SCOPED_TRACE(text);
    std::istringstream in(text);
    EXPECT_FALSE(loader.LoadFromStream(in));
    EXPECT_TRUE(loader.HasKey("kept"));
  }
  EXPECT_FALSE(loader.LoadFromFile("/nonexistent/skin.info"));
  EXPECT_EQ(loader.GetText("kept"), "1");
}

TEST(DataLoader, TellsAnEmptyNodeFromAMissingOne) {
  MemoryLoader loader("empty \"\"\nparent\n{\n    child x\n}\n");
  std::string text = "unchanged";
  EXPECT_TRUE(loader.HasKey("empty"));
  // The return value tells whether the node exists, and the text is written even when it is empty:
  // "unchanged" becomes "". For a missing node the result is false.
  EXPECT_TRUE(loader.GetText("empty", text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(loader.GetText("missing", text));
  EXPECT_EQ(loader.GetText("parent.child"), "x");
  EXPECT_FALSE(loader.HasKey("Parent"));  // names compare exactly
}

}  // namespace
