// Pictures of the photo viewer and the album download window for a person to look at, drawn on
// an X server of their own with the built-in skin: the viewer on the local service's album of
// forty at photo 11 with its strip and arrows, enlarged with the navigator, with the notice of
// a saved picture; the loading panel over the clicked picture; the download window running,
// without photos, finished and stopped.

#include "base/thread_pool.h"
#include "ctrls/picture_save.h"
#include "local_service_web.h"
#include "photo/download_progress_wnd.h"
#include "photo/download_wnd_manager.h"
#include "photo/image_view_bar.h"
#include "social/fb_user_config_info.h"
#include "support/local_service.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "viewer_env.h"

#include <QLabel>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace photo_test {
namespace {

using namespace std::chrono_literals;
using jwtalk::DownloadProgressWnd;
using jwtalk::DownloadWndManager;
using testing_support::HttpTestResponse;
using testing_support::LocalService;
using testing_support::SaveWindowPng;
using testing_support::WaitUntilProcessingEvents;

// Lets the slides, fades and fits of the last step end.
void Settle() {
  WaitUntilProcessingEvents([] { return false; }, 400ms);
}

TEST(PhotoScreens, TheViewerOnTheServiceAlbumStripZoomAndSaveNotice) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  ViewerEnv env(0);
  testing_support::TempDir dir;
  LocalService service(dir / "service", {.half = LocalService::Half::kWebOnly, .peers = false});
  ASSERT_TRUE(service.Start()) << service.ReadOutput();
  kerv::ScopedLocalServiceSettings settings(service);
  kerv::FBUserConfigInfo::Instance().SetAccessToken(kerv::DemoAccessToken(service));
  env.story.ownerid = 100001;
  env.story.objid = 100001002;
  env.story.aid = "100001002";

  env.manager.ShowAlbum("100001002", "10000100211", env.story, &env.anchor);
  jwtalk::ImageViewCtrl* viewer = env.manager.current();
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return viewer->isVisible() && viewer->picture().size() == QSize(2048, 1536); }, 30s));
  ASSERT_TRUE(env.WaitForThumbnails());
  ASSERT_EQ(viewer->bar().current_index(), 10);
  // The pointer near the right side brings the arrow out.
  QTest::mouseMove(viewer, QPoint(viewer->width() - 60, viewer->height() / 2));
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return viewer->next_arrow()->isVisible(); }, 5s));
  Settle();
  ASSERT_TRUE(SaveWindowPng(*viewer, "photo_viewer_strip"));

  // Enlarged past the picture's own size, the navigator shows where the view lies.
  viewer->ZoomActualSize();
  for (int step = 0; step < 3 && viewer->navigator_frame().isEmpty(); ++step) {
    QTest::keyClick(viewer, Qt::Key_Up);
    WaitUntilProcessingEvents([&] { return !viewer->navigator_frame().isEmpty(); }, 3s);
  }
  ASSERT_FALSE(viewer->navigator_frame().isEmpty());
  Settle();
  ASSERT_TRUE(SaveWindowPng(*viewer, "photo_viewer_zoomed"));

  const QString file = QString::fromStdString((dir / "saved.png").string());
  ctrls::SetSaveFileQuestion(
      [&](QWidget*, const QString&, const QString&, const QString&) { return file; });
  viewer->bar().button(jwtalk::ImageViewBar::kDownloadPhoto)->click();
  ctrls::SetSaveFileQuestion(nullptr);
  ASSERT_NE(viewer->save_notice(), nullptr);
  Settle();
  ASSERT_TRUE(SaveWindowPng(*viewer, "photo_viewer_save_notice"));
  kerv::FBUserConfigInfo::Instance().ClearAccessToken();
}

TEST(PhotoScreens, TheLoadingPanelOverTheClickedPicture) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  ViewerEnv env(3);
  HttpTestResponse silent;
  silent.never_answer = true;
  env.server.Serve("/fql", silent);
  // The story's picture, as a feed item shows it.
  auto* picture = new QLabel(&env.anchor);
  QImage landscape(200, 150, QImage::Format_RGB32);
  landscape.fill(QColor(120, 170, 220));
  picture->setPixmap(QPixmap::fromImage(landscape));
  picture->setGeometry(0, 0, 200, 150);
  env.anchor.move(100, 100);
  env.anchor.show();
  jwtalk::ImageViewCtrl* viewer = env.Open("p2", /*wait=*/false);
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return viewer->loading_panel() && viewer->loading_panel()->isVisible(); }, 5s));
  Settle();
  ASSERT_TRUE(SaveWindowPng(env.anchor, "photo_viewer_loading"));
}

TEST(PhotoScreens, TheDownloadWindowRunningWithoutPhotosFinishedAndStopped) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  ViewerEnv env(0);
  testing_support::TempDir base;
  const auto pool = std::make_shared<jwbase::ThreadPool>();
  pool->Start(15);
  DownloadWndManager& manager = DownloadWndManager::Instance();
  manager.Init(pool);
  // Twelve photos; from the sixth on they take their time.
  std::vector<std::string> slow;
  for (int i = 1; i <= 12; ++i) {
    const std::string path = "/album/p" + std::to_string(i) + ".png";
    HttpTestResponse answer;
    answer.body = EncodedPicture(400, 300, QColor(20 * i, 140, 200), "PNG");
    env.server.Serve(path, answer);
    if (i > 5) {
      answer.delay = 60s;
    }
    env.server.Serve("/slow" + path, answer);
    slow.push_back(env.server.Url(i > 5 ? "/slow" + path : path));
  }
  QImage cover(300, 200, QImage::Format_RGB32);
  cover.fill(QColor(90, 150, 110));
  const auto story = [&](int album, const char* owner) {
    jwtalk::Feed feed = env.story;
    feed.objid = album;
    feed.actorname = owner;
    return feed;
  };

  ASSERT_TRUE(manager.DownloadPhotos(slow, story(1, "Alice Walker"), base.path(), cover, {}));
  DownloadProgressWnd* running = manager.FindWindow(story(1, "Alice Walker"));
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return running->counts_text().contains(QStringLiteral("5 | ")); }, 20s));
  Settle();
  ASSERT_TRUE(SaveWindowPng(*running, "album_download_running"));
  running->Stop(/*ask=*/false);
  ASSERT_EQ(running->state(), DownloadProgressWnd::kStopped);
  Settle();
  ASSERT_TRUE(SaveWindowPng(*running, "album_download_stopped"));
  running->hide();

  ASSERT_TRUE(manager.DownloadPhotos({}, story(2, "王小明"), base.path(), QImage(), {}));
  DownloadProgressWnd* empty = manager.FindWindow(story(2, "王小明"));
  ASSERT_EQ(empty->state(), DownloadProgressWnd::kFailed);
  Settle();
  ASSERT_TRUE(SaveWindowPng(*empty, "album_download_no_photos"));
  empty->hide();

  std::vector<std::string> twelve;
  for (int i = 1; i <= 12; ++i) {
    twelve.push_back(env.server.Url("/album/p" + std::to_string(i) + ".png"));
  }
  twelve[4] = env.server.Url("/album/missing.png");
  ASSERT_TRUE(manager.DownloadPhotos(twelve, story(3, "Alice Walker"), base.path(), cover, {}));
  DownloadProgressWnd* finished = manager.FindWindow(story(3, "Alice Walker"));
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return finished->state() == DownloadProgressWnd::kFinished; }, 20s));
  Settle();
  ASSERT_TRUE(SaveWindowPng(*finished, "album_download_finished"));
  manager.CloseAll();
}

}  // namespace
}  // namespace photo_test
