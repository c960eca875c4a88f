// The viewer and the album download against the local service's web half: the album of forty
// opens at a photo with its big picture as delivered and every thumbnail, a portrait stays
// upright and a white-framed thumbnail loses its frame; a photo whose big picture answers 404
// shows the default picture with the downloads off; the whole album lands in its folder as
// 001.png .. 040.png, once the manager has its pool.

#include "base/thread_pool.h"
#include "local_service_web.h"
#include "photo/download_progress_wnd.h"
#include "photo/download_wnd_manager.h"
#include "photo/image_view_bar.h"
#include "photo/photo_ctrl.h"
#include "skin/data_loader.h"
#include "social/fb_user_config_info.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "viewer_env.h"

#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace photo_test {
namespace {

using namespace std::chrono_literals;
using testing_support::WaitUntilProcessingEvents;

constexpr char kAlbum[] = "100001002";         // the first friend's forty
constexpr char kDemoAlbum[] = "100000001";     // the demo user's four
constexpr char kNoBigPhoto[] = "10000000102";  // its second photo has no big picture

std::string Photo(const std::string& album, int number) {
  return album + (number < 10 ? "0" : "") + std::to_string(number);
}

class PhotosOnLocalService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service_.Start(); }
  static void TearDownTestSuite() { service_.Stop(); }

  void SetUp() override {
    ASSERT_TRUE(service_.Started());
    env_ = std::make_unique<ViewerEnv>(0);
    settings_ = std::make_unique<kerv::ScopedLocalServiceSettings>(*service_);
    const std::string token = kerv::DemoAccessToken(*service_);
    ASSERT_FALSE(token.empty());
    kerv::FBUserConfigInfo::Instance().SetAccessToken(token);
    env_->story.ownerid = 100001;
    env_->story.objid = 100001002;
    env_->story.aid = kAlbum;
  }
  void TearDown() override {
    jwtalk::DownloadWndManager::Instance().CloseAll();
    env_.reset();
    kerv::FBUserConfigInfo::Instance().ClearAccessToken();
    settings_.reset();
  }

  // Opens `album` at `pid` and waits until the viewer shows that photo's big picture.
  jwtalk::ImageViewCtrl* Open(const std::string& album, const std::string& pid) {
    env_->manager.ShowAlbum(album, pid, env_->story, &env_->anchor);
    jwtalk::ImageViewCtrl* viewer = env_->manager.current();
    const bool shown = WaitUntilProcessingEvents(
        [&] {
          return viewer->isVisible() && viewer->pid() == pid && !viewer->picture().isNull() &&
                 !viewer->busy().isVisible();
        },
        30s);
    return shown ? viewer : nullptr;
  }

  static inline kerv::SuiteWebService service_;
  std::unique_ptr<ViewerEnv> env_;
  std::unique_ptr<kerv::ScopedLocalServiceSettings> settings_;
};

TEST_F(PhotosOnLocalService, TheAlbumOfFortyOpensWithItsBigPicturesAndEveryThumbnail) {
  jwtalk::ImageViewCtrl* viewer = Open(kAlbum, Photo(kAlbum, 11));
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->picture().size(), QSize(2048, 1536));
  jwtalk::ImageViewBar& bar = viewer->bar();
  EXPECT_EQ(bar.current_index(), 10);
  EXPECT_TRUE(bar.button(jwtalk::ImageViewBar::kDownloadAlbum)->isEnabled());
  ASSERT_TRUE(env_->WaitForThumbnails());
  const auto& photos = env_->client.GetPhotoManager().GetPhotoList().GetPhotos();
  ASSERT_EQ(photos.size(), 40U);

  // Photo 7 lies in a white frame on the service: its thumbnail is the picture inside.
  const QImage framed = photos[6]->GetThumbnail();
  ASSERT_FALSE(framed.isNull());
  EXPECT_NE(framed.pixelColor(0, 0), QColor(Qt::white));
  EXPECT_NE(framed.pixelColor(framed.width() - 1, framed.height() - 1), QColor(Qt::white));

  // Photo 5 is a portrait, delivered upright.
  viewer->bar().SelectByPid(Photo(kAlbum, 5));
  jwtalk::CachedPhoto portrait;
  ASSERT_TRUE(viewer->bar().GetCurrent(portrait));
  viewer->OnSelect(portrait->GetPid(), portrait->GetImage(), portrait->angle());
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return viewer->picture().size() == QSize(1536, 2048); }, 30s));
}

TEST_F(PhotosOnLocalService, APhotoWhoseBigPictureIsMissingShowsTheDefaultWithoutDownloads) {
  env_->story.ownerid = 100000;
  env_->story.objid = 100000001;
  env_->story.aid = kDemoAlbum;
  jwtalk::ImageViewCtrl* viewer = Open(kDemoAlbum, kNoBigPhoto);
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->picture().cacheKey(),
            jwbase::GetSkinImage("imageview_default").image.cacheKey());
  jwtalk::ImageViewBar& bar = viewer->bar();
  EXPECT_FALSE(bar.button(jwtalk::ImageViewBar::kDownloadPhoto)->isEnabled());
  EXPECT_FALSE(bar.button(jwtalk::ImageViewBar::kDownloadAlbum)->isEnabled());
}

TEST_F(PhotosOnLocalService, TheWholeAlbumLandsInItsFolder) {
  testing_support::TempDir base;
  jwtalk::DownloadWndManager& downloads = jwtalk::DownloadWndManager::Instance();
  downloads.Init(nullptr);  // as before the first log-in
  EXPECT_FALSE(downloads.DownloadAlbum(env_->story, base.path(), QImage()));
  EXPECT_TRUE(std::filesystem::is_empty(base.path())) << "no folder without a pool";
  const auto pool = std::make_shared<jwbase::ThreadPool>();
  pool->Start(15);
  downloads.Init(pool);
  ASSERT_TRUE(downloads.DownloadAlbum(env_->story, base.path(), QImage()));
  jwtalk::DownloadProgressWnd* window = downloads.FindWindow(env_->story);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return window->state() == jwtalk::DownloadProgressWnd::kFinished; }, 60s));
  EXPECT_EQ(window->summary_text(), QStringLiteral("Total 40,Downloaded 40"));

  const std::filesystem::path folder = base / "Alice Walker";
  int files = 0;
  for (int n = 1; n <= 40; ++n) {
    char name[8];
    std::snprintf(name, sizeof name, "%03d.png", n);
    QImageReader saved(QString::fromStdString((folder / name).string()));
    EXPECT_EQ(saved.format(), "png") << name;
    EXPECT_EQ(saved.size(), n == 5 ? QSize(1536, 2048) : QSize(2048, 1536)) << name;
    files += saved.canRead() ? 1 : 0;
  }
  EXPECT_EQ(files, 40);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            40);
}

}  // namespace
}  // namespace photo_test
