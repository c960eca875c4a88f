// The note window on a note the FQL endpoint of a test server answers: the page it writes and
// shows, the failure link and its one request, the fold, and the page file's end with the
// window.
#include "photo/blog_feed_window.h"

#include "photo/note_page.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "viewer_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::HttpTestResponse;
using testing_support::WaitUntilProcessingEvents;

// An unopened file reads as an empty string, so a missing page shows up as text that is not found.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Points the global note page folder into a temporary directory for one test and clears it again
// afterwards.
class BlogFeedWindowTest : public ::testing::Test {
 protected:
  BlogFeedWindowTest() { SetNotePageFolder(dir_.path() / "notes"); }
  ~BlogFeedWindowTest() override { SetNotePageFolder({}); }

  // The id matches the note_id in the served replies.
  Feed Note() {
    Feed story = env_.story;
    story.id = 4242;
    story.type = 6;
    story.stype = 601;
    story.biz = "note_4242";
    return story;
  }
  int NoteRequests() const {
    int count = 0;
    for (const auto& request : env_.server.requests()) {
      // Other queries may use the same path, so only requests that mention note_id are counted.
      // The comparison adds one or zero.
      count += request.path == "/fql" && request.target.find("note_id") != std::string::npos;
    }
    return count;
  }

  testing_support::TempDir dir_;
  photo_test::ViewerEnv env_{0};
};

TEST_F(BlogFeedWindowTest, TheNoteIsShownAsAPrivatePageThatGoesWithTheWindow) {
  // The escaped slashes are plain JSON and reach the window as ordinary closing tags. The reply
  // has both an HTML and a plain content; the page is expected to hold the HTML one.
  env_.server.Serve("/fql",
                    {.body = R"({"data":[{"uid":1002,"note_id":"4242","title":"Trip",)"
                             R"("content_html":"<p>Day one<\/p><script>steal()<\/script>",)"
                             R"("content":"Day one","created_time":1,"updated_time":2}]})"});
  std::filesystem::path written;
  {
    // The constructor already starts loading, so the reply must be served before this line.
    BlogFeedWindow window(Note(), nullptr);
    EXPECT_EQ(window.state(), BlogFeedWindow::kLoading);
    EXPECT_FALSE(window.loading_text().isHidden());
    ASSERT_TRUE(
        WaitUntilProcessingEvents([&] { return window.state() == BlogFeedWindow::kShown; }, 20s));
    EXPECT_EQ(NoteRequests(), 1);
    ASSERT_NE(window.page(), nullptr);
    written = window.page()->path();
    EXPECT_EQ(written.parent_path(), dir_.path() / "notes");
    const std::string page = ReadFile(written);
    // The script is gone together with its text, so the paragraph is directly followed by the end
    // of the div.
    EXPECT_NE(page.find("<div id=\"blogContent\" style=\"width:510px;\"><p>Day one</p></div>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("steal"), std::string::npos);
    EXPECT_FALSE(window.browser_frame().isHidden());
    EXPECT_TRUE(window.loading_text().isHidden());
    EXPECT_TRUE(window.failure_link().isHidden());
    EXPECT_TRUE(IsNotePageUrl(window.page()->Url()));

    window.FitToContent();
    // The comment pane accounts for 400 of the width: 1030 with it and 630 without. FitToContent
    // keeps the pane as it is, folded or not.
    EXPECT_EQ(window.size(), QSize(1030, 650));
    window.ToggleCommentPane();
    EXPECT_EQ(window.width(), 630);
    window.FitToContent();
    EXPECT_EQ(window.size(), QSize(630, 650));
    window.ToggleCommentPane();
    EXPECT_EQ(window.width(), 1030);
  }
  EXPECT_FALSE(std::filesystem::exists(written)) << "the note's page goes with its window";
}

TEST_F(BlogFeedWindowTest, ANoteThatDoesNotComeShowsTheFailureLinkWhichAsksOnce) {
  HttpTestResponse missing;
  missing.status = 500;
  env_.server.Serve("/fql", missing);
  BlogFeedWindow window(Note(), nullptr);
  ASSERT_TRUE(
      WaitUntilProcessingEvents([&] { return window.state() == BlogFeedWindow::kFailed; }, 20s));
  EXPECT_FALSE(window.failure_link().isHidden());
  EXPECT_TRUE(window.browser_frame().isHidden());
  EXPECT_EQ(window.page(), nullptr);

  HttpTestResponse slow;
  // The delay keeps the first request unanswered while the second call comes in. With a fast reply
  // the second call could count as a fresh load.
  slow.delay = 500ms;
  slow.body = R"({"data":[{"uid":1,"note_id":"4242","content_html":"<p>x<\/p>"}]})";
  env_.server.Serve("/fql", slow);
  // The request that failed above is already in the count, so only the increase is compared.
  const int before = NoteRequests();
  window.failure_link().show();  // as a person clicks it twice
  window.LoadNote();
  window.LoadNote();
  ASSERT_TRUE(
      WaitUntilProcessingEvents([&] { return window.state() == BlogFeedWindow::kShown; }, 20s));
  EXPECT_EQ(NoteRequests(), before + 1);
}

TEST_F(BlogFeedWindowTest, APageThatCannotBeWrittenIsAFailureNotAnEmptyView) {
  env_.server.Serve("/fql", {.body = R"({"data":[{"uid":1,"note_id":"4242"}]})"});
  // The folder must be cleared before the window exists, since loading begins in its constructor.
  SetNotePageFolder({});  // nowhere to write
  BlogFeedWindow window(Note(), nullptr);
  ASSERT_TRUE(
      WaitUntilProcessingEvents([&] { return window.state() != BlogFeedWindow::kLoading; }, 20s));
  EXPECT_EQ(window.state(), BlogFeedWindow::kFailed);
  EXPECT_FALSE(window.failure_link().isHidden());
}

}  // namespace
}  // namespace jwtalk
