// The shared note's story item, driven through its handlers: the note's own text makes the
// page, the view's height follows the page within its bounds, "continueread" shows the note,
// a page that cannot be written brings the reload link, and the page goes with the item.
#include "photo/blog_feed_ctrl.h"

#include "photo/note_page.h"
#include "support/temp_dir.h"
#include "viewer_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace jwtalk {
namespace {

// Reads in binary mode so that the bytes arrive unchanged. A file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The note page folder is a global setting, so the constructor points it into the test's own
// directory and the destructor clears it before that directory goes.
class BlogFeedCtrlTest : public ::testing::Test {
 protected:
  BlogFeedCtrlTest() {
    SetNotePageFolder(dir_.path() / "notes");
    story_.type = 1;
    story_.stype = 102;
    // Both ids lie above 4294967295, so they would not survive being stored in 32 bits.
    story_.blogid = 9000000000LL;
    story_.ownerid = 5000000000LL;
    story_.biz = "shared_note";
  }
  ~BlogFeedCtrlTest() override { SetNotePageFolder({}); }

  testing_support::TempDir dir_;
  photo_test::ViewerEnv env_{0};
  Feed story_;
};

TEST_F(BlogFeedCtrlTest, TheNotesOwnTextMakesThePageWhichGoesWithTheItem) {
  std::filesystem::path written;
  {
    // The inner scope destroys the item before the file is looked for again. The path is copied
    // out because the page dies with the item.
    BlogFeedCtrlBase item(story_, nullptr);
    EXPECT_EQ(item.note_state(), BlogFeedCtrlBase::kLoading);
    EXPECT_FALSE(item.loading_text().isHidden());
    jwapi::BlogStruct blog;
    blog.content = "<p>From the note itself</p><img src=x onerror=alert(1)>";
    item.OnNoteLoaded(0, blog);
    EXPECT_EQ(item.note_state(), BlogFeedCtrlBase::kShown);
    ASSERT_NE(item.page(), nullptr);
    written = item.page()->path();
    const std::string page = ReadFile(written);
    // The img tag stays but loses its attributes, src as well as onerror.
    EXPECT_NE(page.find("<p>From the note itself</p><img>"), std::string::npos) << page;
    EXPECT_EQ(page.find("onerror"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(written));
}

TEST_F(BlogFeedCtrlTest, TheViewIsAsTallAsThePageWithinItsBounds) {
  BlogFeedCtrlBase item(story_, nullptr);
  item.OnNoteLoaded(0, jwapi::BlogStruct{});
  const int most = item.max_browser_height();
  ASSERT_GT(most, 100);
  struct Case {
    int body;
    int height;
  };
  // The height is the body plus 40, held between 60 and the maximum: 100 gives 140, 10 would give
  // 50 and is raised to 60, and a body of the full maximum is cut back to it.
  const Case cases[] = {{10, 60}, {0, 60}, {100, 140}, {most - 40, most}, {most, most}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    item.OnBodySize(500, c.body);
    EXPECT_EQ(item.browser_height(), c.height);
  }
  item.UpdateView();
  EXPECT_FALSE(item.browser_box().isHidden());
  // The last case left the height at the maximum, and UpdateView carries it over to the box.
  EXPECT_EQ(item.browser_box().height(), most);
}

TEST_F(BlogFeedCtrlTest, ContinueReadShowsTheNoteWithoutAskingAgain) {
  BlogFeedCtrlBase item(story_, nullptr);
  ASSERT_FALSE(item.requesting());
  item.OnReplyLink("jw://continueread");
  EXPECT_EQ(item.note_state(), BlogFeedCtrlBase::kShown);
  EXPECT_FALSE(item.requesting());
  EXPECT_FALSE(item.browser_box().isHidden());
}

TEST_F(BlogFeedCtrlTest, APageThatCannotBeWrittenBringsTheReloadLink) {
  // Undoes the fixture's setting, so the note arrives without error and only writing its page
  // fails.
  SetNotePageFolder({});
  BlogFeedCtrlBase item(story_, nullptr);
  jwapi::BlogStruct blog;
  blog.content = "<p>x</p>";
  item.OnNoteLoaded(0, blog);
  EXPECT_EQ(item.note_state(), BlogFeedCtrlBase::kFailed);
  EXPECT_FALSE(item.failure_link().isHidden());
  EXPECT_TRUE(item.browser_box().isHidden());
  EXPECT_EQ(item.page(), nullptr);
}

}  // namespace
}  // namespace jwtalk
