/*
 * Runs the whole photo viewer against a test server: opening an album, keys, arrows, saving,
 * closing, and the messages shown when an album cannot be displayed. ViewerEnv supplies the
 * server, the anchor widget and the manager, whose current() turns null once the viewer is gone.
 * Pids start at p1 while bar indices start at 0, so p3 is index 2. Tests mostly wait in real time
 * with the event loop running; the closing animation is stepped by a manual clock instead.
 */
#include "config/config_impl.h"
#include "ctrls/anim_ctrls.h"
#include "ctrls/pic_buttons.h"
#include "ctrls/picture_save.h"
#include "photo/image_view_ctrl.h"
#include "photo/photo_manager.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "ui/ui_clock.h"
#include "viewer_env.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using photo_test::ViewerEnv;
using testing_support::HttpTestResponse;
using testing_support::WaitUntilProcessingEvents;

// Sets the program's language for its scope.
class Language {
 public:
  explicit Language(const std::string& name)
      : saved_(jwbase::AppConfig().GetString("main.Language")) {
    jwbase::AppConfig().SetValue("main.Language", name);
  }
  ~Language() { jwbase::AppConfig().SetValue("main.Language", saved_); }

 private:
  std::string saved_;
};

TEST(ImageViewCtrl, OpensOnTheClickedPhotoAndTheKeysZoomAndStep) {
  ViewerEnv env;
  ImageViewCtrl* viewer = env.Open("p3");
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->bar().current_index(), 2);
  EXPECT_EQ(viewer->windowTitle(), QStringLiteral("kerv.imageview"));
  EXPECT_EQ(viewer->geometry(), viewer->screen()->availableGeometry());
  // The bar does not step to a photo whose thumbnail is missing, so an arrow key pressed too early
  // would leave the index unchanged.
  ASSERT_TRUE(env.WaitForThumbnails());

  struct KeyCase {
    Qt::Key key;
    int index;        // the current photo after the key
    int zoom_change;  // the sign of the zoom's change
  };
  const KeyCase keys[] = {{Qt::Key_Right, 3, 0},
                          {Qt::Key_Left, 2, 0},
                          {Qt::Key_Left, 1, 0},
                          {Qt::Key_Up, 1, 1},
                          {Qt::Key_Down, 1, -1}};
  // The cases build on one another: from index 2 the keys lead to 3, 2 and 1, and the two zoom
  // keys then stay on 1.
  for (const auto& c : keys) {
    SCOPED_TRACE(static_cast<int>(c.key));
    ASSERT_TRUE(WaitUntilProcessingEvents([&] { return !viewer->picture().isNull(); }, 10s));
    WaitUntilProcessingEvents([] { return false; }, 150ms);  // the slide and the fit are over
    // Read only after the fit has settled; otherwise the fit's own change of zoom could pass for
    // the key's.
    const double before = viewer->zoom();
    QTest::keyClick(viewer, c.key);
    if (c.zoom_change != 0) {
      ASSERT_TRUE(WaitUntilProcessingEvents(
          [&] { return (viewer->zoom() - before) * c.zoom_change > 0; }, 5s));
    }
    EXPECT_EQ(viewer->bar().current_index(), c.index);
    EXPECT_FALSE(viewer->closing());
  }
  EXPECT_EQ(viewer->pid(), "p2");
}

TEST(ImageViewCtrl, EscapeShrinksThePictureInFourStepsBeforeTheViewerGoes) {
  ViewerEnv env;
  ImageViewCtrl* viewer = env.Open("p1");
  ASSERT_NE(viewer, nullptr);
  // A condition that never holds turns the wait into 150 ms of running the event loop.
  WaitUntilProcessingEvents([] { return false; }, 150ms);  // the first fit is over
  const double zoom = viewer->zoom();
  // Made only now, because the wait above needs real time to pass. From here the closing animation
  // moves just when the test advances the clock.
  ui::ManualClock clock;
  QTest::keyClick(viewer, Qt::Key_Escape);
  QTest::keyClick(viewer, Qt::Key_Escape);  // a second Escape changes nothing
  ASSERT_TRUE(viewer->closing());
  // Each 20 ms takes off a quarter of the zoom at which closing began, not of the zoom left. At
  // zero the viewer still exists; it takes a fifth step to remove it.
  for (double part : {0.75, 0.5, 0.25, 0.0}) {
    clock.Advance(20);
    ASSERT_EQ(env.manager.current(), viewer);
    EXPECT_NEAR(viewer->zoom(), zoom * part, 0.001);
  }
  clock.Advance(20);
  EXPECT_EQ(env.manager.current(), nullptr);
}

TEST(ImageViewCtrl, TheArrowsShowNearTheSidesAboveTheBandOnlyWhereThereIsAPhoto) {
  // With three photos, p2 has one on either side, so both arrows may show until the test steps to
  // the first photo.
  ViewerEnv env(3);
  ImageViewCtrl* viewer = env.Open("p2");
  ASSERT_NE(viewer, nullptr);
  const int w = viewer->width();
  const int h = viewer->height();
  struct Case {
    QPoint at;
    bool shown;
  };
  // Either side brings up both arrows. The last two cases pin the edge of the left zone: x = 199
  // is inside and x = 200 is outside.
  const Case cases[] = {{{150, h / 2}, true},    {{w - 150, h / 2}, true},
                        {{w / 2, h / 2}, false}, {{150, h - ImageViewCtrl::kBand + 5}, false},
                        {{199, 10}, true},       {{200, 10}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
    QTest::mouseMove(viewer, c.at);
    EXPECT_EQ(viewer->previous_arrow()->isVisible(), c.shown);
    EXPECT_EQ(viewer->next_arrow()->isVisible(), c.shown);
  }
  QTest::mouseMove(viewer, {w / 2, h / 2});
  QTest::mousePress(viewer, Qt::LeftButton, {}, {w / 2, h / 2});  // on the picture: a drag
  QTest::mouseMove(viewer, {150, h / 2});
  EXPECT_FALSE(viewer->previous_arrow()->isVisible()) << "not while the picture is dragged";
  QTest::mouseRelease(viewer, Qt::LeftButton, {}, {150, h / 2});

  ASSERT_TRUE(env.WaitForThumbnails());
  QTest::keyClick(viewer, Qt::Key_Left);
  ASSERT_EQ(viewer->bar().current_index(), 0);
  WaitUntilProcessingEvents([] { return false; }, 150ms);
  QTest::mouseMove(viewer, {150, h / 2});
  EXPECT_FALSE(viewer->previous_arrow()->isVisible()) << "nothing before the first photo";
  EXPECT_TRUE(viewer->next_arrow()->isVisible());
}

TEST(ImageViewCtrl, SavesThePictureByTheNamesExtensionAndShowsANoticeThatAKeyEnds) {
  ViewerEnv env;
  ImageViewCtrl* viewer = env.Open("p1");
  ASSERT_NE(viewer, nullptr);
  testing_support::TempDir dir;
  QString answer;
  QString offered;
  // Stands in for the save dialog. It returns `answer` by reference to the local, so each case
  // sets the path before its click, and an empty answer means the user cancelled.
  ctrls::SetSaveFileQuestion([&](QWidget*, const QString&, const QString& name, const QString&) {
    offered = name;
    return answer;
  });
  // The extension is matched whatever its case, and one that is not handled falls back to JPEG:
  // two.gif keeps its name but holds a JPEG picture.
  const std::pair<const char*, const char*> cases[] = {{"one.PNG", "png"}, {"two.gif", "jpeg"}};
  for (const auto& [file, format] : cases) {
    SCOPED_TRACE(file);
    answer = QString::fromStdString((dir / file).string());
    viewer->bar().button(ImageViewBar::kDownloadPhoto)->click();
    EXPECT_EQ(offered, QStringLiteral("p1"));
    QImageReader reader(answer);
    EXPECT_EQ(reader.format(), QByteArray(format));
    if (std::string(format) == "png") {
      EXPECT_EQ(reader.imageFormat(), QImage::Format_ARGB32) << "32 bits a pixel";
    }
    EXPECT_EQ(QImage(answer).size(), QSize(720, 540));
    ASSERT_NE(viewer->save_notice(), nullptr);
    EXPECT_TRUE(viewer->saving());
    QTest::keyClick(viewer, Qt::Key_Space);  // any key ends the notice
    EXPECT_EQ(viewer->save_notice(), nullptr);
    EXPECT_FALSE(viewer->saving());
    EXPECT_FALSE(viewer->closing());
  }
  // The folder of the last save is remembered, without the file name.
  EXPECT_EQ(jwbase::UserConfig().GetString("main.image-save-path"), dir.path().string());
  answer.clear();  // cancelled: no notice
  viewer->bar().button(ImageViewBar::kDownloadPhoto)->click();
  EXPECT_EQ(viewer->save_notice(), nullptr);
  EXPECT_FALSE(viewer->saving());
  // The question captures this test's local strings by reference, so it must not outlive them.
  ctrls::SetSaveFileQuestion(nullptr);
  jwbase::UserConfig().RemoveBranch("main.image-save-path");
}

TEST(ImageViewCtrl, HasACloseButtonOnlyInItsThreeLanguagesButEscapeAlwaysCloses) {
  for (const char* language : {"EN-US", "ZH-CN", "ZH-TW", "FR-FR"}) {
    SCOPED_TRACE(language);
    // Set before the environment and the viewer are made, and restored after they are gone, since
    // locals are destroyed in reverse order.
    Language chosen(language);
    ViewerEnv env(1);
    ImageViewCtrl* viewer = env.Open("p1");
    ASSERT_NE(viewer, nullptr);
    const QRect close = viewer->CloseButtonRect();
    EXPECT_EQ(close.isEmpty(), std::string(language) == "FR-FR");
    if (!close.isEmpty()) {
      // right() is the last column inside the rectangle, so the button touches the viewer's top
      // right corner.
      EXPECT_EQ(close.right(), viewer->width() - 1);
      EXPECT_EQ(close.top(), 0);
    }
    QTest::keyClick(viewer, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntilProcessingEvents([&] { return env.manager.current() == nullptr; }, 5s));
  }
}

TEST(ImageViewCtrl, AnAlbumWithoutTheClickedPhotoKeepsTheLoadingText) {
  ViewerEnv env;
  // The viewer never becomes visible here, so the test does not ask Open to wait for it.
  ImageViewCtrl* viewer = env.Open("p9", /*wait=*/false);
  ASSERT_TRUE(
      WaitUntilProcessingEvents([&] { return env.server.request_count("/fql") == 1; }, 10s));
  // Gives a second request time to arrive, so that the final count of 1 means something.
  WaitUntilProcessingEvents([] { return false; }, 200ms);
  EXPECT_FALSE(viewer->isVisible());
  EXPECT_EQ(viewer->loading_panel()->parentWidget(), &env.anchor);
  // isHidden() asks about the panel's own state, whereas isVisible() would also depend on its
  // parents being shown.
  EXPECT_FALSE(viewer->loading_panel()->isHidden());
  EXPECT_EQ(viewer->message_text(), QStringLiteral("Loading large image..."));
  EXPECT_EQ(env.server.request_count("/fql"), 1) << "the store was not asked for the album";
}

TEST(ImageViewCtrl, AnAlbumThatYieldsNoPhotosOffersRefreshAndCancel) {
  ViewerEnv env;
  int asked = 0;
  // The count of requests tells the two queries apart: the first gets a photo with empty
  // addresses, and later ones get an empty list. Only when both have failed does the message
  // change.
  env.server.Handle("/fql", [&](const testing_support::HttpTestRequest&) {
    HttpTestResponse answer;
    // The viewer's query finds the photo without an address; the store's finds no photo.
    answer.body = ++asked == 1 ? R"({"data":[{"pid":"p1","src_small":"","src":"","src_big":""}]})"
                               : R"({"data":[]})";
    return answer;
  });
  ImageViewCtrl* viewer = env.Open("p1", /*wait=*/false);
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return viewer->message_text() == QStringLiteral("图片地址无效!"); }, 10s));
  EXPECT_FALSE(viewer->isVisible());
  EXPECT_FALSE(viewer->retry_link()->isHidden());
  EXPECT_FALSE(viewer->cancel_link()->isHidden());
  EXPECT_LT(viewer->retry_link()->x(), viewer->cancel_link()->x());

  QTest::mouseClick(viewer->cancel_link(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return env.manager.current() == nullptr; }, 5s));
  // Objects passed to deleteLater() remain children of the anchor until their event is handled, so
  // those events are delivered before the children are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(env.anchor.findChildren<QWidget*>().isEmpty()) << "the panel went with it";
}

// In a second process of this user: opens a viewer, says so, and says when it was closed.
TEST(ImageViewCtrl, ASecondProcessesViewerClosesTheFirst) {
  // The same test plays both parts: the variable is set only for the process started below, which
  // takes this branch and returns before it could start another.
  if (std::getenv("PHOTO_VIEWER_CHILD") != nullptr) {
    ViewerEnv env(1);
    ImageViewCtrl* viewer = env.Open("p1");
    ASSERT_NE(viewer, nullptr);
    // std::endl flushes, so the parent can read the word in the log while this process is still
    // running.
    std::cout << "open" << std::endl;
    ASSERT_TRUE(WaitUntilProcessingEvents([&] { return !viewer->isVisible(); }, 30s));
    std::cout << "closed" << std::endl;
    return;
  }
  photo_test::UsePrivateRuntimeFolder();  // before the child, which shares it
  testing_support::TempDir dir;
  const std::filesystem::path log = dir / "child.log";
  const auto read_log = [&] {
    // Reads the whole log afresh at each poll; a log that does not exist yet gives an empty
    // string.
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  // The child is this same test program, found through Linux's link to the running executable,
  // with a filter that picks this test alone.
  testing_support::ChildProcess child(
      {.argv = {std::filesystem::read_symlink("/proc/self/exe").string(),
                "--gtest_filter=ImageViewCtrl.ASecondProcessesViewerClosesTheFirst"},
       .extra_env = {{"PHOTO_VIEWER_CHILD", "1"}},
       .log_file = log});
  ASSERT_TRUE(
      testing_support::WaitUntil([&] { return read_log().find("open") != std::string::npos; }, 60s))
      << read_log();
  // Opened only after the child has reported its viewer, so that there is a first viewer for this
  // one to close.
  ViewerEnv env(1);
  ASSERT_NE(env.Open("p1"), nullptr);
  EXPECT_TRUE(testing_support::WaitUntil(
      [&] { return read_log().find("closed") != std::string::npos; }, 30s))
      << read_log();
}

}  // namespace
}  // namespace jwtalk
