/*
 * Tests the key and value store kept in a file: values outlive the object that wrote them, awkward
 * characters survive, and a write that cannot reach the disk is reported as failed.
 */
#include "platform/registry.h"

#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(Registry, KeepsValuesAcrossObjectsAndRemovesThem) {
  testing_support::TempDir dir;
  const auto file = dir / "sub" / "registry.conf";
  platform::Registry writer(file);
  EXPECT_EQ(writer.Get("login.marker"), std::nullopt);
  ASSERT_TRUE(writer.Set("login.marker", "1"));
  ASSERT_TRUE(writer.Set("browser.zoom", "125"));
  ASSERT_TRUE(writer.Set("login.marker", "2"));

  // A second object on the same file, kept through the removal below: it must see that change, so
  // values cached at construction would fail here.
  const platform::Registry reader(file);
  EXPECT_EQ(reader.Get("login.marker"), "2");
  EXPECT_EQ(reader.Get("browser.zoom"), "125");

  ASSERT_TRUE(writer.Remove("login.marker"));
  EXPECT_EQ(reader.Get("login.marker"), std::nullopt);
  EXPECT_EQ(reader.Get("browser.zoom"), "125");
  // Removing a key that does not exist counts as success.
  EXPECT_TRUE(writer.Remove("never.there"));
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
}

TEST(Registry, RoundTripsKeysAndValuesWithSeparatorsAndLineBreaks) {
  testing_support::TempDir dir;
  platform::Registry registry(dir / "registry.conf");
  const std::pair<std::string, std::string> rows[] = {
      {"Software\\Zarn\\Run", "\"C:\\x\" /background"},
      {"a=b", "c=d"},
      {"multi", "line one\nline two\r\n"},
      {"empty", ""},
      {"trailing\\", "\\"},
  };
  // Writes all rows before reading, so that a badly escaped separator or line break in one row
  // would also show as damage to its neighbours.
  for (const auto& [key, value] : rows) {
    ASSERT_TRUE(registry.Set(key, value));
  }
  for (const auto& [key, value] : rows) {
    SCOPED_TRACE(key);
    EXPECT_EQ(registry.Get(key), value);
  }
}

TEST(Registry, FailsToWriteWhereNoFileCanBeMade) {
  testing_support::TempDir dir;
  testing_support::WriteFileBytes(dir / "plain", "x");
  // The parent of this path is a plain file, so no folder can be made there.
  platform::Registry registry(dir / "plain" / "registry.conf");
  EXPECT_FALSE(registry.Set("k", "v"));
  EXPECT_EQ(registry.Get("k"), std::nullopt);
}

}  // namespace
