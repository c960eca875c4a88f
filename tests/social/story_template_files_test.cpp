#include "social/story_template_files.h"

#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kerv {
namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

TEST(StoryTemplateFiles, VersionMarkIsReadOnlyAtTheStart) {
  EXPECT_EQ(StoryTemplateVersion("{{!story-template-version 2}}<f/>"), 2);
  EXPECT_EQ(StoryTemplateVersion("{{!story-template-version 12}}"), 12);
  EXPECT_EQ(StoryTemplateVersion("<f/>"), 0);
  EXPECT_EQ(StoryTemplateVersion(" {{!story-template-version 2}}"), 0);
  EXPECT_EQ(StoryTemplateVersion("{{!story-template-version x}}"), 0);
  EXPECT_EQ(StoryTemplateVersion("{{!story-template-version 3"), 0);
}

// The copies in the user's folder: older ones (a copy of an earlier release has no mark) are
// replaced, current and newer ones kept, missing ones added, other files left alone.
TEST(StoryTemplateFiles, InstallReplacesOnlyOlderCopies) {
  testing_support::TempDir dir;
  const auto shipped = dir / "shipped";
  const auto user = dir / "user";
  std::filesystem::create_directories(shipped);
  std::filesystem::create_directories(user);
  const std::string v2 = "{{!story-template-version 2}}<f>new</f>";
  for (const char* name : {"502.xml", "601.xml", "701.xml", "702.xml"}) {
    WriteFileBytes(shipped / name, v2);
  }
  WriteFileBytes(shipped / "notes.txt", "not a template");
  WriteFileBytes(user / "502.xml", "<f xmlns='old'>old</f>");
  WriteFileBytes(user / "601.xml", "{{!story-template-version 1}}<f>old</f>");
  WriteFileBytes(user / "701.xml", "{{!story-template-version 2}}<f>edited</f>");
  WriteFileBytes(user / "702.xml", "{{!story-template-version 3}}<f>later</f>");

  EXPECT_EQ(InstallStoryTemplates(shipped.string(), user.string()), 2);
  EXPECT_EQ(ReadFileBytes(user / "502.xml"), v2);
  EXPECT_EQ(ReadFileBytes(user / "601.xml"), v2);
  EXPECT_EQ(ReadFileBytes(user / "701.xml"), "{{!story-template-version 2}}<f>edited</f>");
  EXPECT_EQ(ReadFileBytes(user / "702.xml"), "{{!story-template-version 3}}<f>later</f>");
  EXPECT_FALSE(std::filesystem::exists(user / "notes.txt"));
  EXPECT_FALSE(std::filesystem::exists(user / "502.xml.new"));

  // A fresh folder gets every template; a second run writes nothing.
  const auto fresh = dir / "fresh";
  EXPECT_EQ(InstallStoryTemplates(shipped.string(), fresh.string()), 4);
  EXPECT_EQ(InstallStoryTemplates(shipped.string(), fresh.string()), 0);
}

// The templates that ship with the program all carry the mark.
TEST(StoryTemplateFiles, ShippedTemplatesAreVersioned) {
  const auto folder = testing_support::FixturePath("../../data/story").lexically_normal();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().string());
    EXPECT_GE(StoryTemplateVersion(ReadFileBytes(entry.path())), 2);
    ++files;
  }
  EXPECT_EQ(files, 15);
}

}  // namespace
}  // namespace kerv
