// Pictures of the note and video story windows showing the local service's pages in the real
// browser host, on an X server of their own with the built-in skin, in English and Chinese: a
// note with its text, picture and the video and audio players of the resource host (its script
// and onerror handler removed), and a video story playing its page. The stories come from the
// web stream with the language's shipped templates, as the feed session makes them, so each
// window has its caption, its story and its comments' times.

#include "appdata/default_skin.h"
#include "appdata/translation_catalogue.h"
#include "feed/feed_video_pannel.h"
#include "feed/table_ctrl.h"
#include "local_service_stories.h"
#include "local_service_web.h"
#include "photo/blog_feed_window.h"
#include "photo/note_page.h"
#include "photo/pic_video_feed_window.h"
#include "registered_escapers.h"
#include "skin/bind/skin_items.h"
#include "social/feed_templates.h"
#include "support/fixtures.h"
#include "support/local_service.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "viewer_env.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace photo_test {
namespace {

using namespace std::chrono_literals;
using testing_support::WaitUntilProcessingEvents;

// The data set's newest note: blog stories come every sixth story, the first at number 46.
constexpr int64_t kNoteId = 46;

class MediaBrowserScreens : public testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    if (!testing_support::InScreenChild()) {
      return;  // the pictures are taken in the child
    }
    service_.Start();
  }
  static void TearDownTestSuite() { service_.Stop(); }

  void SetUp() override {
    if (!testing_support::InScreenChild()) {
      return;
    }
    ASSERT_TRUE(service_.Started());
    UsePrivateRuntimeFolder();
    testing_support::EnsureWidgetApp();
    skin::InstallSkinBindings();
    appdata::RegisterDefaultSkinImages();
    jwtalk::EnsureEscapers();
    ::RegisterTableCtrlType();  // the stories' pictures, as start-up registers them
    language_ = appdata::GetCurrentLanguage();
    appdata::SetCurrentLanguage(GetParam());
    settings_ = std::make_unique<kerv::ScopedLocalServiceSettings>(*service_);
    // The host shows pages of the program's page folder only; the web engine's allocations do
    // not pair up the way the sanitizer expects, so the host runs without those two checks.
    jwtalk::SetNotePageFolder(pages_.path() / "notes");
    ::setenv("ZARN_PAGE_FOLDER", (pages_.path() / "notes").c_str(), 1);
    const char* asan = std::getenv("ASAN_OPTIONS");
    ::setenv(
        "ASAN_OPTIONS",
        (std::string(asan != nullptr ? asan : "") + ":new_delete_type_mismatch=0:detect_leaks=0")
            .c_str(),
        1);
  }
  void TearDown() override {
    if (!testing_support::InScreenChild()) {
      return;
    }
    ::unsetenv("ZARN_PAGE_FOLDER");
    jwtalk::SetNotePageFolder({});
    kerv::FBDataManager::Instance().Reset();
    kerv::FBUserConfigInfo::Instance().ClearAccessToken();
    kerv::FBUserConfigInfo::Instance().SetDataPath({});
    settings_.reset();
    appdata::SetCurrentLanguage(language_);
  }

  // The web stream's stories with the shipped templates of the test's language.
  std::map<int64_t, jwtalk::Feed> Stories() const {
    const auto templates = jwtalk::FeedTemplates::FromFile(
        (testing_support::FixturePath("../../data") /
         jwtalk::TemplateFileName(GetParam() == appdata::kLangEnUs ? "EN-US" : "ZH-CN"))
            .string());
    std::map<int64_t, jwtalk::Feed> stories = kerv::WebStreamStories(*service_);
    for (auto& [id, story] : stories) {
      std::vector<jwtalk::FeedReply> no_replies;
      EXPECT_TRUE(templates->ApplyTemplates(story, no_replies)) << "story " << id;
    }
    return stories;
  }
  std::string Name(const std::string& base) const {
    return base + (GetParam() == appdata::kLangEnUs ? "_en" : "_zh");
  }
  // What the screen shows of `window`, the browser host's popup over it included (raising the
  // window would cover the popup).
  static QImage Screen(QWidget& window) {
    const QRect frame = window.frameGeometry();
    return window.screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .toImage();
  }
  // The pixels of `area` (in `window`) in the blue of a player's time bar: a player page that
  // came from the service and runs.
  static int PlayerPixels(QWidget& window, const QRect& area) {
    if (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
      return 0;
    }
    const QImage shot = Screen(window);
    const QPoint offset = window.geometry().topLeft() - window.frameGeometry().topLeft();
    int blue = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor colour =
            shot.valid(offset + QPoint(x, y)) ? shot.pixelColor(offset + QPoint(x, y)) : QColor();
        if (std::abs(colour.red() - 9) < 16 && std::abs(colour.green() - 104) < 16 &&
            std::abs(colour.blue() - 205) < 16) {
          ++blue;
        }
      }
    }
    return blue;
  }

  static inline kerv::SuiteWebService service_;
  testing_support::TempDir pages_;
  std::unique_ptr<kerv::ScopedLocalServiceSettings> settings_;
  int language_ = 0;
};

TEST_P(MediaBrowserScreens, TheNoteShowsItsPlayersAndTheVideoPlays) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  const std::map<int64_t, jwtalk::Feed> stories = Stories();
  ASSERT_TRUE(stories.contains(kNoteId));
  const jwtalk::Feed& note = stories.at(kNoteId);
  ASSERT_EQ(note.stype, 601);
  {
    jwtalk::BlogFeedWindow window(note, nullptr);
    window.browser().SetHostProgramForTesting(ZARN_BUILD_BIN_DIR "/qxbrowser");
    int completed = 0;
    window.browser().WhenDocumentComplete = [&](const std::string& url) {
      ++completed;
      window.OnDocumentComplete(url);
    };
    window.ShowAt(std::nullopt);
    ASSERT_TRUE(WaitUntilProcessingEvents([&] { return completed > 0; }, 150s))
        << "the browser host showed no page";
    EXPECT_EQ(window.state(), jwtalk::BlogFeedWindow::kShown);
    EXPECT_FALSE(window.title_text().trimmed().isEmpty()) << "the note's line is its caption";
    // The players' pages came from the resource host.
    const QRect frame(window.browser_frame().mapTo(&window, QPoint(0, 0)),
                      window.browser_frame().size());
    const bool played =
        WaitUntilProcessingEvents([&] { return PlayerPixels(window, frame) > 20; }, 60s);
    ASSERT_TRUE(testing_support::SavePng(Screen(window), Name("note_window_shown")));
    EXPECT_TRUE(played) << "no player in the note";
  }

  const jwtalk::Feed* video = nullptr;
  for (const auto& [id, story] : stories) {
    if (story.stype == 110) {
      video = &story;
    }
  }
  ASSERT_NE(video, nullptr);
  jwtalk::VideoFeedWindow window(*video, nullptr);
  auto& panel = dynamic_cast<jwtalk::FeedVideoPannel&>(window.content_pannel());
  ASSERT_NE(panel.browser(), nullptr) << "the story names its player's page";
  panel.browser()->SetHostProgramForTesting(ZARN_BUILD_BIN_DIR "/qxbrowser");
  window.ShowAt(std::nullopt);
  const QRect player(panel.browser()->mapTo(&window, QPoint(0, 0)), panel.browser()->size());
  const bool playing =
      WaitUntilProcessingEvents([&] { return PlayerPixels(window, player) > 20; }, 150s);
  EXPECT_FALSE(window.title_text().trimmed().isEmpty()) << "the video's line is its caption";
  ASSERT_TRUE(testing_support::SavePng(Screen(window), Name("video_story_playing")));
  EXPECT_TRUE(playing) << "the video page was not drawn in the player";
}

INSTANTIATE_TEST_SUITE_P(Languages, MediaBrowserScreens,
                         testing::Values(appdata::kLangEnUs, appdata::kLangZhCnUtf8),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == appdata::kLangEnUs ? "English" : "Chinese";
                         });

}  // namespace
}  // namespace photo_test
