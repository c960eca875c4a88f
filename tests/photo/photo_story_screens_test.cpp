// Pictures of the photo and video story windows for a person to look at, drawn on an X server
// of their own with the built-in skin, in English and Chinese: a photo story with its big
// picture, caption and download bar, then with the comment pane folded; a story of several
// photos paged to its second; the failure panel over the small picture; the video window with
// its error text; the note window loading and with its reload link; each with the story's own
// line as its caption.

#include "appdata/translation_catalogue.h"
#include "base/image_downloader.h"
#include "photo/blog_feed_window.h"
#include "photo/feed_image_pannel.h"
#include "photo/feed_multi_image_pannel.h"
#include "photo/note_page.h"
#include "photo/pic_video_feed_window.h"
#include "photo_test_env.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "viewer_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace photo_test {
namespace {

using namespace std::chrono_literals;
using jwtalk::FeedImagePannel;
using testing_support::HttpTestResponse;
using testing_support::SaveWindowPng;
using testing_support::WaitUntilProcessingEvents;

// Switches the language for as long as it lives. Declare it before the windows of a test, so that
// they are built and destroyed while the language still holds.
class LanguageScope {
 public:
  // The old language is read in the initialiser, before the body replaces it.
  explicit LanguageScope(int language) : saved_(appdata::GetCurrentLanguage()) {
    appdata::SetCurrentLanguage(language);
  }
  ~LanguageScope() { appdata::SetCurrentLanguage(saved_); }

 private:
  int saved_;
};

// The parameter is the language number, so each test runs once per language and draws its own set
// of pictures.
class PhotoStoryScreens : public testing::TestWithParam<int> {
 protected:
  // The suffix keeps the second language's run from writing over the pictures of the first.
  std::string Name(const std::string& base) const {
    return base + (GetParam() == appdata::kLangEnUs ? "_en" : "_zh");
  }
  // A picture with a band and a frame, so that its place and scale show.
  std::string Picture(const std::string& path, int width, int height, QColor colour) {
    HttpTestResponse picture;
    picture.body = EncodedPicture(width, height, colour, "PNG");
    env_.server.Serve(path, picture);
    const std::string url = env_.server.Url(path);
    // The picture is fetched before a window asks for it, and the reference kept in held_ holds
    // the cache entry for the rest of the test. A window opened on this address can then show its
    // picture without a wait.
    held_.push_back(jwbase::GetCachedImageDownloader().Get(url));
    jwbase::ImageEntry& entry = *held_.back();
    EXPECT_TRUE(WaitUntilProcessingEvents([&] { return !entry.image.isNull(); }, 20s));
    return url;
  }
  jwtalk::Feed Story(int stype) {
    jwtalk::Feed story = env_.story;
    story.stype = stype;
    // Stories of the same stype share this biz, so a test that opens a second one of a kind sets
    // its own.
    story.biz = "screens_" + std::to_string(stype);
    story.albumid = 77;
    story.image = env_.server.Url("/small/p1.png");
    story.actorname = "Alice Walker";
    const bool english = GetParam() == appdata::kLangEnUs;
    story.digest = english ? "Sunset over the bay, seen from the old pier"
                           : "从老码头看海湾上的日落，金色的光洒满了整个海面";
    // The story's own line, as the service's templates write it: the window's caption.
    const std::string title =
        stype == 601 ? (english ? "wrote a blog entry My weekend" : "写了一篇日志 我的周末")
                     : (english ? "uploaded a photo to Holiday" : "上传了照片到相册 假日");
    // The names in double braces match the elements of the content set below, which supply the
    // actor and the title. The two have to be changed together.
    story.SetHtmlTemplate(
        "<table><tr><td><font><a href=\"http://www.social.example/profile.do?id=100007\">"
        "{{actor}}</a> {{title}}</font></td></tr></table>");
    story.content = "<f><title>" + title + "</title><actor>" + story.actorname + "</actor></f>";
    return story;
  }
  // The caption's title: the story's own line.
  static void ExpectTitle(const jwtalk::FeedStoryWindow& window) {
    // The space after the name is part of the check: a caption of the bare name would fail.
    EXPECT_TRUE(window.title_text().startsWith(QStringLiteral("Alice Walker ")))
        << window.title_text().toStdString();
  }
  static void Settle() {
    // The condition is never true, so the full 400 ms pass while events are handled and animations
    // end.
    WaitUntilProcessingEvents([] { return false; }, 400ms);
  }

  // Declared before held_, so the cache references are released while the environment and its
  // server still exist.
  ViewerEnv env_{3};
  std::vector<jwbase::CacheRef<jwbase::ImageEntry>> held_;
};

TEST_P(PhotoStoryScreens, PhotoVideoAndPagingWindows) {
  // The first pass only starts this test again on an X server of its own and reports the result;
  // the windows are drawn in that child run.
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  LanguageScope language(GetParam());

  jwtalk::Feed story = Story(701);
  story.bigimage = Picture("/shot/big.png", 640, 480, QColor(70, 130, 180));
  jwtalk::PicFeedWindow photo(story, nullptr, &env_.manager);
  photo.ShowAt(std::nullopt);
  Settle();
  ExpectTitle(photo);
  ASSERT_TRUE(SaveWindowPng(photo, Name("photo_story_window")));
  // Folding narrows the window by the pane's width, and the fit then sizes it around the picture
  // alone.
  photo.ToggleCommentPane();
  photo.FitToContent();
  Settle();
  ASSERT_TRUE(SaveWindowPng(photo, Name("photo_story_window_folded")));
  // Hidden before the next window opens, so that the two do not overlap on the screen.
  photo.hide();

  jwtalk::Feed several = Story(702);
  several.bigimages = {Picture("/shot/1.png", 500, 380, QColor(200, 90, 60)),
                       Picture("/shot/2.png", 520, 390, QColor(90, 160, 80)),
                       Picture("/shot/3.png", 480, 360, QColor(120, 80, 170))};
  jwtalk::PicFeedWindow pages(several, nullptr, &env_.manager);
  pages.ShowAt(std::nullopt);
  // A story of stype 702 gets the paging panel. The cast to a reference throws if it ever gets
  // another kind, which fails the test here.
  auto& pannel = dynamic_cast<jwtalk::FeedMultiImagePannel&>(pages.content_pannel());
  pannel.ShowNext();
  Settle();
  ASSERT_TRUE(SaveWindowPng(pages, Name("photo_story_paging")));
  pages.hide();

  jwtalk::Feed missing = Story(701);
  // Differs from the first story, which has the same stype.
  missing.biz = "screens_missing";
  // Nothing is served under this path, so the big picture's download fails.
  missing.bigimage = env_.server.Url("/shot/none.png");
  jwtalk::PicFeedWindow failed(missing, nullptr, &env_.manager);
  failed.ShowAt(std::nullopt);
  auto& failed_pannel = dynamic_cast<FeedImagePannel&>(failed.content_pannel());
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return failed_pannel.state() == FeedImagePannel::kFailed; }, 20s));
  // The small picture loads separately from the big one and may come after the failure, so both
  // are waited for; otherwise the panel could be drawn over an empty place.
  ASSERT_TRUE(
      WaitUntilProcessingEvents([&] { return failed_pannel.small_picture().width() > 1; }, 20s));
  Settle();
  ASSERT_TRUE(SaveWindowPng(failed, Name("photo_story_failed")));
  failed.hide();

  jwtalk::Feed video = Story(110);
  video.image = env_.server.Url("/small/p2.png");
  video.mediaurl = "http://video.example/v.swf";
  jwtalk::VideoFeedWindow player(video, nullptr);
  player.ShowAt(std::nullopt);
  // Called directly to bring up the error text, so no player has to run and fail.
  dynamic_cast<jwtalk::FeedVideoPannel&>(player.content_pannel()).OnPlayerGone();
  Settle();
  ASSERT_TRUE(SaveWindowPng(player, Name("video_story_error")));
}

TEST_P(PhotoStoryScreens, NoteWindowLoadingAndFailed) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  LanguageScope language(GetParam());
  testing_support::TempDir dir;
  const std::filesystem::path notes = dir.path() / "notes";
  // Note pages go to a temporary folder. The setting is cleared at the end of the test, while that
  // folder still exists.
  jwtalk::SetNotePageFolder(notes);
  jwtalk::Feed note = Story(601);
  note.type = 6;
  note.id = 4242;
  note.biz = "screens_note";

  HttpTestResponse slow;
  // Without an answer the window stays in its loading state for as long as the picture needs.
  slow.never_answer = true;
  env_.server.Serve("/fql", slow);
  jwtalk::BlogFeedWindow loading(note, nullptr);
  loading.ShowAt(std::nullopt);
  Settle();
  ExpectTitle(loading);
  ASSERT_TRUE(SaveWindowPng(loading, Name("note_window_loading")));
  loading.hide();

  HttpTestResponse failure;
  failure.status = 500;
  // Replaces the silent answer under the same path, so the second window's query ends in an error
  // and shows the reload link.
  env_.server.Serve("/fql", failure);
  note.biz = "screens_note_failed";
  jwtalk::BlogFeedWindow failed(note, nullptr);
  failed.ShowAt(std::nullopt);
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return failed.state() == jwtalk::BlogFeedWindow::kFailed; }, 20s));
  Settle();
  ASSERT_TRUE(SaveWindowPng(failed, Name("note_window_failed")));
  failed.hide();

  jwtalk::SetNotePageFolder({});
}

// The last argument names the runs, so a failure reads English or Chinese instead of an index.
INSTANTIATE_TEST_SUITE_P(Languages, PhotoStoryScreens,
                         testing::Values(appdata::kLangEnUs, appdata::kLangZhCnUtf8),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == appdata::kLangEnUs ? "English" : "Chinese";
                         });

}  // namespace
}  // namespace photo_test
