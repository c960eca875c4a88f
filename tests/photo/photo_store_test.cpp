/*
 * Checks the photo store end to end against a local HTTP server: the photos and the cache that
 * shares them, the list, both loaders, album queries, the decoder and the control that paints one
 * photo. A test serves pictures, then either hands an album answer straight to OnAlbumQueryDone or
 * lets LoadAlbum fetch it, and reads the outcome from the list, the cache or a loader. Downloads
 * finish while events are processed, so the tests wait with WaitUntilProcessingEvents instead of
 * blocking.
 */
#include "photo/image_loader.h"
#include "photo/photo.h"
#include "photo/photo_ctrl.h"
#include "photo/photo_manager.h"
#include "photo/picture_decode.h"
#include "photo_test_env.h"
#include "support/qt_widget_app.h"
#include "support/wait_until.h"

#include <QImageReader>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using photo_test::AlbumAnswer;
using photo_test::EncodedPicture;
using photo_test::GraphAt;
using photo_test::TestPhotoClient;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;
using testing_support::WaitUntilProcessingEvents;

// Counts the calls of a signal without arguments. The sigslot library needs its receivers to
// derive from has_slots, whose destructor also breaks the connections.
struct Counter : sigslot::has_slots<> {
  int count = 0;
  void On() { ++count; }
};

class PhotoStore : public ::testing::Test {
 protected:
  // The fixture's members are built before this runs, but the client makes its PhotoManager only
  // on first use, so the manager comes after the widget application.
  void SetUp() override { testing_support::EnsureWidgetApp(); }

  // Serves a 130 x 98 thumbnail and a 720 x 540 big picture for each pid.
  void ServePictures(const std::vector<std::string>& pids) {
    // The sizes differ, so a test can tell from a photo's image alone whether the thumbnail or the
    // big picture arrived.
    for (const auto& pid : pids) {
      HttpTestResponse small;
      small.body = EncodedPicture(130, 98, QColor(200, 30, 30), "PNG");
      server_.Serve("/small/" + pid + ".png", small);
      HttpTestResponse big;
      big.body = EncodedPicture(720, 540, QColor(30, 200, 30), "PNG");
      server_.Serve("/big/" + pid + ".png", big);
    }
  }

  // Declared before the client, so the server is destroyed last and is still there while the
  // manager goes away.
  HttpTestServer server_;
  TestPhotoClient client_;
};

// A key is the pid, a slash and the address. The address has slashes of its own, so a split at any
// later slash would move part of it into the pid; a key without a slash has an empty address.
TEST_F(PhotoStore, RequestKeysSplitAtTheirFirstSlash) {
  EXPECT_EQ(PidOfKey("12_3/http://h/a/b.jpg"), "12_3");
  EXPECT_EQ(UrlOfKey("12_3/http://h/a/b.jpg"), "http://h/a/b.jpg");
  EXPECT_EQ(UrlOfKey("nokey"), "");
}

// Angles count 3600 to the full turn. A turn back by 900 from 0 must read -900, not 2700.
TEST_F(PhotoStore, RotationKeepsTheSignOfASignedRemainder) {
  Photo photo("1");
  Counter counter;
  photo.SignalChanged.connect(&counter, &Counter::On);
  photo.Rotate(-900);
  EXPECT_EQ(photo.angle(), -900);
  photo.Rotate(900);
  // From 900 these turns give 1800, 2700, 0 and 900 if the start were 900, but the turn above only
  // brought -900 back to 0, so they run 900, 1800, 2700, 0.
  for (int i = 0; i < 4; ++i) {
    photo.Rotate(900);
  }
  EXPECT_EQ(photo.angle(), 0);
  // Two single turns and four in the loop make six signals: the turns that end at 0 are announced
  // too.
  EXPECT_EQ(counter.count, 6);
}

TEST_F(PhotoStore, ThumbnailsAreCutFromTheFramedContent) {
  Photo framed("1");
  QImage picture(100, 60, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  for (int y = 10; y < 40; ++y) {
    for (int x = 20; x < 70; ++x) {
      picture.setPixel(x, y, qRgb(x, 0, 0));  // the red grows with x: the cut shows in it
    }
  }
  framed.SetImage(picture);
  // A QRect made from two points includes both corners, so columns 20 to 69 and rows 10 to 39 make
  // a box of 50 x 30.
  EXPECT_EQ(framed.GetContentBox(), QRect(QPoint(20, 10), QPoint(69, 39)));
  // The shorter side, 30, gives the square. It starts (50 - 30) / 2 = 10 columns into the content,
  // at column 30 of the picture, where red is 30.
  const QImage thumbnail = framed.GetThumbnail();
  ASSERT_EQ(thumbnail.size(), QSize(30, 30));
  EXPECT_EQ(qRed(thumbnail.pixel(0, 0)), 30);  // the centred square of the 50 x 30 content

  Photo white("2");
  QImage blank(100, 60, QImage::Format_ARGB32);
  blank.fill(Qt::white);
  // A picture with nothing but white has no content box, so the square is cut from all of it: 60
  // wide, starting at (100 - 60) / 2 = 20. The one clear pixel marks that corner.
  blank.setPixel(20, 0, qRgba(255, 255, 255, 0));  // alpha does not count
  white.SetImage(blank);
  EXPECT_TRUE(white.GetContentBox().isEmpty());
  const QImage whole = white.GetThumbnail();
  EXPECT_EQ(whole.size(), QSize(60, 60));
  EXPECT_EQ(qAlpha(whole.pixel(0, 0)), 0);  // the square starts at x 20
  EXPECT_TRUE(Photo("3").GetThumbnail().isNull());
}

TEST_F(PhotoStore, TheListSignalsAppendsAndClearsInOrderAndSharesOnePhotoPerPid) {
  // The cache comes first so that it outlives the handles the list holds.
  PhotoCache cache;
  PhotoList list;
  struct Listener : sigslot::has_slots<> {
    std::vector<std::string> events;
    void Added(const std::vector<CachedPhoto>& photos) {
      events.push_back("added " + std::to_string(photos.size()));
    }
    void Empty(bool empty) { events.push_back(empty ? "empty" : "filled"); }
    void Cleared() { events.push_back("cleared"); }
  } listener;
  const auto& events = listener.events;
  list.SignalPhotosAdded.connect(&listener, &Listener::Added);
  list.SignalEmptyChanged.connect(&listener, &Listener::Empty);
  list.SignalCleared.connect(&listener, &Listener::Cleared);

  // An empty append is still announced, but the list stays empty, so no change of emptiness
  // follows.
  list.Append({});
  EXPECT_EQ(events, (std::vector<std::string>{"added 0"}));
  list.Append({cache.Get("7"), cache.Get("8"), cache.Get("7")});
  ASSERT_EQ(list.GetPhotos().size(), 3u);
  EXPECT_EQ(list.GetPhotos()[0].get(), list.GetPhotos()[2].get());
  // Pid 7 stands in the list twice, and these are the two references: the handles passed to Append
  // ended with that statement, and looking a photo up with Find adds none.
  EXPECT_EQ(cache.Find("7")->refs(), 2);
  list.Clear();
  // The order matters to listeners: photos are announced before the list counts as filled, and the
  // clearing before it counts as empty.
  EXPECT_EQ(events, (std::vector<std::string>{"added 0", "added 3", "filled", "cleared", "empty"}));
  EXPECT_EQ(cache.Find("7"), nullptr) << "the list held the last handles";
}

TEST_F(PhotoStore, AThumbnailArrivingAfterItsPhotoWasReleasedIsDropped) {
  ServePictures({"kept", "gone"});
  // Replaces the quick answer that ServePictures set for this path, so the download is still under
  // way when the list is cleared.
  HttpTestResponse slow;
  slow.body = EncodedPicture(130, 98, Qt::blue, "PNG");
  slow.delay = 200ms;
  server_.Serve("/small/gone.png", slow);
  PhotoManager& manager = client_.GetPhotoManager();
  manager.OnAlbumQueryDone(AlbumAnswer(server_, {"kept", "gone"}));
  CachedPhoto kept = manager.cache().Get("kept");
  // The handle from Get ends with this statement. Keeping it in a variable would hold the photo
  // and defeat the test.
  const std::string gone_key = manager.cache().Get("gone")->GetThumbnailKey();
  manager.GetThumbnailLoader().Process({kept->GetThumbnailKey(), gone_key});
  manager.GetPhotoList().Clear();  // "gone" had no other holder
  EXPECT_EQ(manager.cache().Find("gone"), nullptr);
  // The request count shows that the download was really made, and the loader at rest shows that
  // it is over.
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] {
        return server_.request_count("/small/gone.png") == 1 &&
               !manager.GetThumbnailLoader().running();
      },
      10s));
  // The condition is never true, so this spends the full 30 ms handling events that may still be
  // queued.
  WaitUntilProcessingEvents([] { return false; }, 30ms);
  EXPECT_EQ(kept->GetImage().size(), QSize(130, 98));
  EXPECT_EQ(manager.cache().Find("gone"), nullptr) << "the late result made no photo";
  // Get makes a new photo here, and its null image shows that the late bytes were not kept for the
  // pid.
  EXPECT_TRUE(manager.cache().Get("gone")->GetImage().isNull());
}

TEST_F(PhotoStore, ImageLoaderKeepsAskedEntriesAndDropsTheRest) {
  ServePictures({"a", "b", "c", "d"});
  PhotoManager& manager = client_.GetPhotoManager();
  manager.OnAlbumQueryDone(AlbumAnswer(server_, {"a", "b", "c", "d"}));
  const auto& listed = manager.GetPhotoList().GetPhotos();
  ImageLoader& loader = manager.GetImageLoader();
  // Collects the pids whose picture is ready, in list order and not in order of arrival, which
  // lets the results be compared exactly.
  const auto pids = [&] {
    std::vector<std::string> loaded;
    for (const auto& photo : listed) {
      QImage picture;
      QSize delivered;
      if (loader.GetImage(photo->GetPid(), picture, delivered)) {
        loaded.push_back(photo->GetPid());
      }
    }
    return loaded;
  };

  // Load changes the vector it is given: photos that already have an entry are taken out, and
  // those it has to fetch remain.
  std::vector<CachedPhoto> asked{listed[0], listed[1], listed[2]};
  loader.Load(asked);
  EXPECT_EQ(asked.size(), 3u) << "none had an entry";
  EXPECT_EQ(loader.entry_count(), 3u);
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return pids().size() == 3; }, 10s));

  std::vector<CachedPhoto> again{listed[2], listed[1], listed[0]};
  loader.Load(again);
  EXPECT_TRUE(again.empty()) << "every one had an entry";
  EXPECT_EQ(loader.entry_count(), 3u);

  // Of the two, b has its entry and d is new, so one photo remains in the vector. The entries of a
  // and c go, which leaves two.
  std::vector<CachedPhoto> moved{listed[1], listed[3]};
  loader.Load(moved);
  EXPECT_EQ(moved.size(), 1u);
  EXPECT_EQ(loader.entry_count(), 2u);
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return pids().size() == 2; }, 10s));
  EXPECT_EQ(pids(), (std::vector<std::string>{"b", "d"}));

  // Asking for nothing follows the same rule and drops every entry.
  std::vector<CachedPhoto> none;
  loader.Load(none);
  EXPECT_EQ(loader.entry_count(), 0u);
}

TEST_F(PhotoStore, AHugePictureIsDecodedStraightAtHalfSizeAndRememberedAtFullSize) {
  // Encoded and decoded on workers, as the loader decodes: after a JPEG this big on the main
  // thread, this toolchain's leak checker fails at exit on that thread's dynamic TLS.
  const std::string jpeg = std::async(std::launch::async, [] {
                             return EncodedPicture(10000, 5000, QColor(40, 90, 160), "JPG");
                           }).get();
  PhotoManager& manager = client_.GetPhotoManager();  // raises the limit for pictures: undone
  // A decode of the whole picture would need 200 MB: the reduced one fits in 64.
  const int limit = QImageReader::allocationLimit();
  // At four bytes a pixel the half-size picture takes 5000 x 2500 x 4 = 50 MB, below this limit,
  // so success shows that the full size was never allocated.
  QImageReader::setAllocationLimit(64);
  const DecodedPicture direct =
      std::async(std::launch::async, [&] { return DecodePicture(jpeg); }).get();
  EXPECT_EQ(direct.image.size(), QSize(5000, 2500));
  EXPECT_EQ(direct.delivered, QSize(10000, 5000));

  HttpTestResponse big;
  big.body = jpeg;
  // AlbumAnswer writes addresses ending in .png, so the JPEG data is served under such a name.
  server_.Serve("/big/huge.png", big);
  server_.Serve("/small/huge.png", {});
  manager.OnAlbumQueryDone(AlbumAnswer(server_, {"huge"}));
  std::vector<CachedPhoto> asked{manager.GetPhotoList().GetPhotos()[0]};
  manager.GetImageLoader().Load(asked);
  QImage stored;
  QSize delivered;
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return manager.GetImageLoader().GetImage("huge", stored, delivered); }, 20s));
  // Put back only after the wait, so the loader's own decode also runs under the low limit.
  QImageReader::setAllocationLimit(limit);
  EXPECT_EQ(stored.size(), QSize(5000, 2500));
  EXPECT_EQ(delivered, QSize(10000, 5000));
}

TEST_F(PhotoStore, CraftedPicturesAreRefusedBeforeTheyAreDecoded) {
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"a side over 32768", EncodedPicture(40000, 1, Qt::red, "PNG")},
      {"a body over the download limit",
       std::string(jwbase::PhotoDownloader::kMaxPhotoBytes + 1, 'x')},
      {"no picture", "<html>not found</html>"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedPicture picture = DecodePicture(c.body);
    EXPECT_TRUE(picture.image.isNull());
  }
  // An ordinary picture must still pass, or a decoder that refuses everything would satisfy the
  // cases above.
  EXPECT_EQ(DecodePicture(EncodedPicture(130, 98, Qt::red, "PNG")).image.size(), QSize(130, 98));
}

TEST_F(PhotoStore, AnAlbumIdThatIsNoIdSendsNothingAndAFailedQueryLeavesTheStoreIdle) {
  GraphAt graph(server_);
  Counter listener;
  const int& loaded = listener.count;
  PhotoManager& manager = client_.GetPhotoManager();
  manager.SignalAlbumLoaded.connect(&listener, &Counter::On);

  // The id goes between quotes in the query, so text with quotes of its own is turned down before
  // a request is made, and the store stays idle.
  manager.LoadAlbum("1\" OR uid=\"2");
  EXPECT_TRUE(manager.IsIdle());

  HttpTestResponse error;
  error.body = R"({"error":{"code":190,"message":"expired"}})";
  server_.Serve("/fql", error);
  manager.LoadAlbum("77");
  EXPECT_FALSE(manager.IsIdle());
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return manager.IsIdle(); }, 10s));
  EXPECT_EQ(server_.request_count("/fql"), 1) << "only the real album id was asked for";
  EXPECT_EQ(loaded, 0);

  // The same album is asked for again: a failed query must not stand in the way of the next one.
  HttpTestResponse album;
  album.body = AlbumAnswer(server_, {"5", "6"});
  server_.Serve("/fql", album);
  manager.LoadAlbum("77");
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return loaded == 1; }, 10s));
  EXPECT_TRUE(manager.IsIdle());
  const auto request = server_.LastRequest("/fql");
  ASSERT_TRUE(request);
  // Encoded form of aid="77".
  EXPECT_NE(request->target.find("aid%3D%2277%22"), std::string::npos) << request->target;
  ASSERT_EQ(manager.GetPhotoList().GetPhotos().size(), 2u);
  // The answer carries no aid, so the store has to fill it in from the album that was asked for.
  EXPECT_EQ(manager.GetPhotoList().GetPhotos()[1]->record().aid, "77");
  EXPECT_EQ(manager.GetPhotoList().GetPhotos()[1]->GetCaption(), "Photo 6");
}

TEST_F(PhotoStore, ANewAlbumQueryAbandonsTheRunningOne) {
  GraphAt graph(server_);
  // Tells the two queries apart by the quoted album id in the encoded address, and holds back the
  // answer for album 11.
  server_.Handle("/fql", [this](const testing_support::HttpTestRequest& request) {
    HttpTestResponse answer;
    const bool first = request.target.find("%2211%22") != std::string::npos;
    answer.body = AlbumAnswer(
        server_, first ? std::vector<std::string>{"first"} : std::vector<std::string>{"second"});
    answer.delay = first ? 300ms : 0ms;
    return answer;
  });
  PhotoManager& manager = client_.GetPhotoManager();
  manager.LoadAlbum("11");
  // Without this wait the second query could start before the first had reached the server, and
  // nothing would be abandoned in flight.
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return server_.request_count("/fql") == 1; }, 5s));
  manager.LoadAlbum("22");
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return manager.IsIdle(); }, 10s));
  WaitUntilProcessingEvents([] { return false; }, 400ms);  // the first answer has come and gone
  ASSERT_EQ(manager.GetPhotoList().GetPhotos().size(), 1u);
  EXPECT_EQ(manager.GetPhotoList().GetPhotos()[0]->GetPid(), "second");
}

TEST_F(PhotoStore, APhotoCtrlBlendsItsBorderFadesItsReflectionAndIgnoresClicksOnIt) {
  PhotoCache cache;
  CachedPhoto photo = cache.Get("9");
  QImage white(50, 50, QImage::Format_ARGB32);
  white.fill(Qt::white);
  photo->SetImage(white);
  PhotoCtrl ctrl(photo);
  // The picture takes the upper 50 rows and its reflection the lower 50, so y 75 below is a click
  // on the reflection.
  ctrl.resize(50, 100);
  std::vector<std::string> clicks;
  ctrl.WhenClick = [&](const std::string& pid) { clicks.push_back(pid); };
  (void)ctrl.grab();  // the first paint takes the thumbnail and prepares the pictures
  ASSERT_EQ(ctrl.rotated().size(), QSize(50, 50));
  EXPECT_EQ(qRed(ctrl.rotated().pixel(0, 20)), 168);   // 255 two fifths toward 36
  EXPECT_EQ(qRed(ctrl.rotated().pixel(20, 20)), 255);  // inside, untouched
  // Row 0 mirrors the picture's bottom row, which is border. Dimming leaves a tenth of the
  // distance to 36: for white, (255 - 36) / 10 is about 22, which gives 58.
  const QImage& reflection = ctrl.reflection();
  EXPECT_EQ(qRed(reflection.pixel(20, 0)), 50);   // the mirrored border row, dimmed
  EXPECT_EQ(qRed(reflection.pixel(20, 1)), 58);   // white dimmed nine tenths; barely faded
  EXPECT_EQ(qRed(reflection.pixel(20, 49)), 37);  // almost the background
  EXPECT_EQ(qAlpha(reflection.pixel(20, 49)), 255);

  QTest::mouseClick(&ctrl, Qt::LeftButton, {}, QPoint(25, 75));  // the reflection
  EXPECT_TRUE(clicks.empty());
  QTest::mouseClick(&ctrl, Qt::LeftButton, {}, QPoint(25, 25));
  EXPECT_EQ(clicks, (std::vector<std::string>{"9"}));

  // A quarter turn of a square keeps its size, so 50 x 50 is expected again.
  photo->Rotate(900);  // the reflection is built again from the kept source
  EXPECT_EQ(ctrl.rotated().size(), QSize(50, 50));
}

}  // namespace
}  // namespace jwtalk
