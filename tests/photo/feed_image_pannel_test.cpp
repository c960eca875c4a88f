/*
 * Drives the story panel from its small picture to the big one, which comes from the image cache,
 * from the story's address, or from an address that a photo or album reply supplies. The fixture
 * connects a REST client and a worker pool to the test server and can preload pictures, so that a
 * panel shows them without waiting. Tests start a panel, let time pass by a manual clock or by
 * pumping events, and then check its state, visible parts and geometry. Some feed replies straight
 * into the panel's handlers. The later tests follow clicks on to the viewer, the save question and
 * the album download window.
 */
#include "photo/feed_image_pannel.h"

#include "base/image_downloader.h"
#include "base/jwapi/rest_client.h"
#include "base/thread_pool.h"
#include "config/config_impl.h"
#include "ctrls/picture_save.h"
#include "photo/download_wnd_manager.h"
#include "photo/image_view_ctrl.h"
#include "photo/image_view_manager.h"
#include "photo_test_env.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "ui/ui_clock.h"
#include "viewer_env.h"

#include <QFile>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using photo_test::EncodedPicture;
using testing_support::HttpTestResponse;
using testing_support::WaitUntilProcessingEvents;

// The panel with its reply handlers and its height limit at hand.
class ProbedPannel : public FeedImagePannel {
 public:
  using FeedImagePannel::FeedImagePannel;
  using FeedImagePannel::OnAlbumList;
  using FeedImagePannel::OnPhotoList;
  // Sets the limit directly, so results do not depend on the screen the test runs on. The new
  // value shows in the layout once UpdateLayout runs.
  void SetMaxPictureHeight(int height) { max_picture_height_ = height; }
};

// Clicks the centre of the widget, so the widget must already have its real size.
void Click(QWidget& widget) {
  QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(widget.width() / 2, widget.height() / 2));
}

class FeedImagePannelTest : public ::testing::Test {
 protected:
  FeedImagePannelTest() {
    pool_.Start(2);
    rest_->SetEndpoints({"", env_.server.Url("/restserver.do"), ""});
    rest_->SetApiKey(jwbase::SecretString("key"));
    rest_->SetRestSecret(jwbase::SecretString("secret"));
    rest_->SetSessionKey(jwbase::SecretString("SK"));
  }
  // The pool is stopped in the destructor body, before the members are destroyed, so no worker is
  // still running when the client and the held pictures go.
  ~FeedImagePannelTest() override { pool_.Stop(); }

  // A picture of the test server, loaded into the image cache and held while the test runs.
  std::string CachedPicture(const std::string& path, int width, int height) {
    HttpTestResponse picture;
    picture.body = EncodedPicture(width, height, QColor(30, 90, 160), "PNG");
    env_.server.Serve(path, picture);
    const std::string url = env_.server.Url(path);
    // The reference is kept in held_, so the entry stays in use and a panel asking for the same
    // address finds it loaded.
    held_.push_back(jwbase::GetCachedImageDownloader().Get(url));
    jwbase::ImageEntry& entry = *held_.back();
    // An ASSERT cannot be used in a function that returns a value, so a timeout is recorded here
    // and the test goes on with the address.
    EXPECT_TRUE(WaitUntilProcessingEvents([&] { return !entry.image.isNull(); }, 20s));
    return url;
  }
  // A 701 story whose small picture is on the server.
  Feed PhotoStory() {
    // The big address is left as the environment's story has it. Tests that need one set it
    // themselves.
    Feed story = env_.story;
    story.image = env_.server.Url("/small/p1.png");
    story.albumid = 77;
    return story;
  }
  void Start(ProbedPannel& pannel, const Feed& story) {
    pannel.Start(story, rest_, &pool_);
    // The panel must be shown, because isVisible is false for children of a hidden parent,
    // whatever state they are in.
    pannel.show();
  }

  photo_test::ViewerEnv env_{3};
  jwbase::ThreadPool pool_;
  std::shared_ptr<jwapi::RestClient> rest_ = std::make_shared<jwapi::RestClient>();
  std::vector<jwbase::CacheRef<jwbase::ImageEntry>> held_;
};

TEST_F(FeedImagePannelTest, ACachedBigPictureShowsAtOnceWithTheBarAndNeverWaits) {
  Feed story = PhotoStory();
  story.bigimage = CachedPicture("/cached/a.png", 640, 400);
  ProbedPannel pannel(&env_.manager);
  int shown = 0;
  // Set before Start, because a cached picture is shown during that call and a later callback
  // would miss it.
  pannel.WhenBigImageShown = [&] { ++shown; };
  Start(pannel, story);
  EXPECT_EQ(pannel.state(), FeedImagePannel::kShown);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(pannel.wait_cover().isVisible());
  EXPECT_FALSE(pannel.small_picture().isVisible());
  EXPECT_TRUE(pannel.big_picture().isVisible());
  EXPECT_TRUE(pannel.download_bar().isVisible());
  EXPECT_EQ(pannel.GetBigImageUrl(), story.bigimage);
  EXPECT_EQ(pannel.GetBigImage().size(), QSize(640, 400));
  EXPECT_EQ(pannel.big_picture().geometry(), QRect(10, 8, 640, 400));
  // The panel is 26 wider and 16 higher than the picture: 640 by 400 gives 666 by 416.
  EXPECT_EQ(pannel.GetStdSize(), QSize(666, 416));
  EXPECT_FALSE(env_.server.LastRequest("/restserver.do").has_value());  // nothing asked
}

TEST_F(FeedImagePannelTest, BigPicturesFitIntoSevenHundredAndTheWorkArea) {
  struct Case {
    QSize picture;
    int caption_height;
    QSize shown;
    QSize pannel;
  };
  // Width is limited first and height second, keeping the proportion: 1400 by 700 is halved to 700
  // by 350. A limit of 600 leaves 580 for the picture, so the tall one ends at 290 wide. Smaller
  // pictures are not enlarged.
  const Case cases[] = {
      {{1400, 700}, 0, {700, 350}, {726, 366}},
      {{800, 1600}, 0, {290, 580}, {316, 596}},  // 700 × 1400 first, then cut to 580 high
      {{300, 200}, 0, {300, 200}, {326, 216}},
      {{1400, 700}, 30, {700, 350}, {726, 396}},  // the caption's height comes on top
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    Feed story = PhotoStory();
    // Each case gets its own address, since the cache goes by address and would otherwise return
    // the picture of an earlier case.
    story.bigimage = CachedPicture("/fit/" + std::to_string(n++) + ".png", c.picture.width(),
                                   c.picture.height());
    ProbedPannel pannel(&env_.manager);
    if (c.caption_height != 0) {
      auto caption = std::make_unique<QWidget>(&pannel);
      caption->resize(350, c.caption_height);
      pannel.SetCaptionCtrl(std::move(caption));
    }
    Start(pannel, story);
    pannel.SetMaxPictureHeight(600);  // a work area 1000 high
    // Start has already laid the panel out with its previous limit, so the layout must run again
    // for 600 to count.
    pannel.UpdateLayout();
    EXPECT_EQ(pannel.big_picture().size(), c.shown);
    EXPECT_EQ(pannel.GetStdSize(), c.pannel);
  }
}

TEST_F(FeedImagePannelTest, AMinuteWithoutThePictureFailsAndReloadOrCancelGoOn) {
  HttpTestResponse silent;
  // The server holds the request open, so neither a picture nor an error can end the wait before
  // the clock does.
  silent.never_answer = true;
  env_.server.Serve("/slow/big.png", silent);
  // Declared before the panel, so it is in place when the panel starts its timeout and is
  // destroyed after it.
  ui::ManualClock clock;
  Feed story = PhotoStory();
  story.bigimage = env_.server.Url("/slow/big.png");
  ProbedPannel pannel(&env_.manager);
  Start(pannel, story);
  ASSERT_EQ(pannel.state(), FeedImagePannel::kWaiting);
  EXPECT_TRUE(pannel.wait_cover().isVisible());

  clock.Advance(FeedImagePannel::kTimeoutMs - 1);
  EXPECT_EQ(pannel.state(), FeedImagePannel::kWaiting);
  // Nearly one timeout has passed by now. If the old timer kept running, the next step would fail
  // the panel; only a restarted one is still a millisecond short after it.
  pannel.RequestBigImage();  // a second request waits a whole minute again
  clock.Advance(FeedImagePannel::kTimeoutMs - 1);
  EXPECT_EQ(pannel.state(), FeedImagePannel::kWaiting);
  clock.Advance(1);
  ASSERT_EQ(pannel.state(), FeedImagePannel::kFailed);
  EXPECT_TRUE(pannel.failure_cover().isVisible());
  EXPECT_FALSE(pannel.wait_cover().isVisible());
  EXPECT_TRUE(pannel.small_picture().isVisible());
  // The failure cover lies exactly over the small picture, which stays visible beneath it.
  EXPECT_EQ(pannel.failure_cover().geometry().topLeft(), QPoint(10, 4));
  EXPECT_EQ(pannel.failure_cover().size(), pannel.small_picture().size());

  Click(pannel.failure_cover().cancel);
  EXPECT_EQ(pannel.state(), FeedImagePannel::kSmall);
  EXPECT_FALSE(pannel.failure_cover().isVisible());
  clock.Advance(FeedImagePannel::kTimeoutMs);  // cancelled: no timeout runs
  EXPECT_EQ(pannel.state(), FeedImagePannel::kSmall);

  // The small picture needs its size to be clicked.
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return pannel.small_picture().width() > 1; }, 20s));
  // Clicking the small picture asks for the big one again and starts a new timeout, so the panel
  // can fail a second time.
  Click(pannel.small_picture());
  EXPECT_EQ(pannel.state(), FeedImagePannel::kWaiting);
  clock.Advance(FeedImagePannel::kTimeoutMs);
  ASSERT_EQ(pannel.state(), FeedImagePannel::kFailed);
  // Reload goes straight back to waiting, without passing through the small picture as cancel
  // does.
  Click(pannel.failure_cover().reload);
  EXPECT_EQ(pannel.state(), FeedImagePannel::kWaiting);
}

// The clock is not moved by hand here: the server's answer itself ends the wait.
TEST_F(FeedImagePannelTest, APictureThatCannotBeFetchedFailsAtOnce) {
  Feed story = PhotoStory();
  story.bigimage = env_.server.Url("/missing/big.png");  // 404
  ProbedPannel pannel(&env_.manager);
  Start(pannel, story);
  EXPECT_TRUE(
      WaitUntilProcessingEvents([&] { return pannel.state() == FeedImagePannel::kFailed; }, 20s));
}

TEST_F(FeedImagePannelTest, WithoutAnAddressThePhotoListGivesTheBigPicture) {
  // The reply names photo 5, the story's objid, and carries the address the story lacks. The panel
  // then has to make a second request, for the picture itself.
  env_.server.Serve("/restserver.do", {.body = "<photos_get_response><photo><pid>5</pid><url_big>" +
                                               env_.server.Url("/big/p2.png") +
                                               "</url_big></photo>"
                                               "</photos_get_response>"});
  Feed story = PhotoStory();
  story.objid = 5;
  ProbedPannel pannel(&env_.manager);
  Start(pannel, story);
  ASSERT_TRUE(
      WaitUntilProcessingEvents([&] { return pannel.state() == FeedImagePannel::kShown; }, 20s));
  EXPECT_EQ(pannel.GetBigImageUrl(), env_.server.Url("/big/p2.png"));
  EXPECT_EQ(pannel.GetBigImage().size(), QSize(720, 540));

  // A late failure changes nothing once the picture is shown.
  jwapi::PhotoStruct failed;
  failed.error = 3;
  pannel.OnPhotoList(0, {failed});
  pannel.OnPhotoList(-1, {});
  EXPECT_EQ(pannel.state(), FeedImagePannel::kShown);
}

TEST_F(FeedImagePannelTest, PhotoAndAlbumRepliesWithoutAPictureFail) {
  Feed shared = PhotoStory();
  shared.stype = 104;
  jwapi::AlbumInfo other;
  // The story's albumid is 77, so this album has to be passed over even though it has an address.
  other.aid = 78;
  other.url = "http://x/";
  jwapi::AlbumInfo without_cover;
  // The id matches but there is no address, so the album is found and its description used while
  // the picture still fails.
  without_cover.aid = 77;
  without_cover.description = "Beach days";
  jwapi::PhotoStruct error;
  error.error = 3;
  jwapi::PhotoStruct no_url;
  // A photo without an error but also without a big address. It must count as a failure, or the
  // panel would wait for a picture nobody requested.
  no_url.pid = "5";

  struct Case {
    const char* name;
    int stype;
    std::vector<jwapi::PhotoStruct> photos;
    std::vector<jwapi::AlbumInfo> albums;
    // The dash tells a callback that never ran from one that ran with an empty text.
    std::string description;  // passed on; "-" when none
  };
  const Case cases[] = {
      {"photo error", 701, {error}, {}, "-"},
      {"photo without big address", 701, {no_url}, {}, "-"},
      {"no photo", 701, {}, {}, "-"},
      {"no album of the story", 104, {}, {other}, "-"},
      {"album without cover", 104, {}, {other, without_cover}, "Beach days"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Feed story = PhotoStory();
    story.stype = c.stype;
    ProbedPannel pannel(&env_.manager);
    // Without a client or a pool no reply can arrive on its own, so the panel stays waiting until
    // the test calls a handler.
    pannel.Start(story, nullptr, nullptr);
    std::string description = "-";
    pannel.WhenAlbumDescription = [&](const std::string& text) { description = text; };
    ASSERT_EQ(pannel.state(), FeedImagePannel::kWaiting);
    // The kind of story decides which reply belongs to it: 104 gets the album list, the others
    // here the photo list.
    if (c.stype == 104) {
      pannel.OnAlbumList(0, c.albums);
    } else {
      pannel.OnPhotoList(0, c.photos);
    }
    EXPECT_EQ(pannel.state(), FeedImagePannel::kFailed);
    EXPECT_EQ(description, c.description);
  }
}

TEST_F(FeedImagePannelTest, TheAlbumCoverOfASharedAlbumIsShownThroughTheService) {
  // The cover is cached beforehand, so the panel can show it as soon as the album reply names it.
  // That is why kShown is checked right after the description arrives, with no further wait.
  const std::string cover = CachedPicture("/cover/77.png", 500, 300);
  // Album 76 comes first, so taking the first entry of the reply would give the wrong cover and no
  // description.
  env_.server.Serve("/restserver.do",
                    {.body = "<photos_getAlbums_response><album><aid>76</aid><url>http://no/</url>"
                             "</album><album><aid>77</aid><url>" +
                             cover +
                             "</url><description>Beach days</description></album>"
                             "</photos_getAlbums_response>"});
  Feed story = PhotoStory();
  story.stype = 104;
  ProbedPannel pannel(&env_.manager);
  std::string description;
  pannel.WhenAlbumDescription = [&](const std::string& text) { description = text; };
  Start(pannel, story);
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return !description.empty(); }, 20s));
  EXPECT_EQ(description, "Beach days");
  EXPECT_EQ(pannel.state(), FeedImagePannel::kShown);
  EXPECT_EQ(pannel.GetBigImageUrl(), cover);
  const auto request = env_.server.LastRequest("/restserver.do");
  ASSERT_TRUE(request.has_value());
  // The request must name the method and the story's album, since the canned reply would come back
  // whatever was asked.
  EXPECT_NE(request->body.find("method=photos.getAlbums"), std::string::npos);
  EXPECT_NE(request->body.find("aids=77"), std::string::npos);
}

TEST_F(FeedImagePannelTest, TheBigPictureOpensTheViewerOnlyForSinglePhotoKinds) {
  for (const int stype : {701, 702, 703}) {
    SCOPED_TRACE(stype);
    Feed story = PhotoStory();
    story.stype = stype;
    story.bigimage = CachedPicture("/viewer/" + std::to_string(stype) + ".png", 400, 300);
    ProbedPannel pannel(&env_.manager);
    Start(pannel, story);
    ASSERT_EQ(pannel.state(), FeedImagePannel::kShown);
    Click(pannel.big_picture());
    // The big picture is clickable in all three kinds, but only 701 leads to a viewer.
    EXPECT_EQ(env_.manager.current() != nullptr, stype == 701);
    // Closes the viewer of the 701 round, which would otherwise still be current when 702 is
    // checked.
    env_.manager.CloseViewer();
  }
}

TEST_F(FeedImagePannelTest, DownloadBarSavesByTheExtensionAndRaisesAnOpenAlbumWindow) {
  testing_support::TempDir folder;
  Feed story = PhotoStory();
  // The address ends in .jpg although the helper encodes PNG. The proposed name below drops the
  // ending.
  story.bigimage = CachedPicture("/save/pic.jpg", 64, 48);
  ProbedPannel pannel(&env_.manager);
  Start(pannel, story);
  ASSERT_EQ(pannel.state(), FeedImagePannel::kShown);

  QString proposed;
  const std::filesystem::path saved = folder.path() / "copy.PNG";
  // Answers the save question in code, so no dialog opens. It refers to local variables and is
  // therefore removed straight after the click.
  ctrls::SetSaveFileQuestion([&](QWidget*, const QString&, const QString& name, const QString&) {
    proposed = name;
    return QString::fromStdString(saved.string());
  });
  Click(pannel.download_bar().photo_link());
  ctrls::SetSaveFileQuestion(nullptr);
  EXPECT_EQ(proposed, "pic");
  QFile file(QString::fromStdString(saved.string()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // These four bytes open every PNG file. The upper-case ending of the chosen name must select the
  // format just as a lower-case one would.
  EXPECT_EQ(file.read(4), QByteArray("\x89PNG"));
  // The folder of the saved file is remembered in the user's settings, without the file name.
  EXPECT_EQ(jwbase::UserConfig().GetString("main.image-save-path"), folder.path().string());

  // An album whose download window is open: the window comes up, no folder is asked.
  auto downloads = std::make_shared<jwbase::ThreadPool>();
  downloads->Start(1);
  DownloadWndManager::Instance().Init(downloads);
  // Started with the panel's own story, so that the album link finds this window when it looks for
  // the same album.
  ASSERT_TRUE(DownloadWndManager::Instance().DownloadPhotos({env_.server.Url("/big/p1.png")}, story,
                                                            folder.path(), QImage(), [] {}));
  int asked = 0;
  SetFolderQuestion([&](QWidget*, const QString&, const QString&) {
    ++asked;
    return QString();
  });
  Click(pannel.download_bar().album_link());
  // The open window is reused: the question was not asked and the count is still one.
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(DownloadWndManager::Instance().window_count(), 1u);
  DownloadWndManager::Instance().CloseAll();
  Click(pannel.download_bar().album_link());  // none open: the folder is asked
  EXPECT_EQ(asked, 1);
  // The handler counts in a local variable, so it must be removed before the test returns.
  SetFolderQuestion(nullptr);
  downloads->Stop();
}

}  // namespace
}  // namespace jwtalk
