// Asynchronous pictures against the real image downloader: web sources from the loopback
// server, local files inside the product folder, and the paths that must not be read.
#include "ctrls/async_image.h"

#include "base/http_keeper.h"
#include "base/image_downloader.h"
#include "png_bytes.h"
#include "support/fixtures.h"
#include "support/http_test_server.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace std::chrono_literals;
using ctrls::AsyncImageCtrl;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;
using testing_support::WaitUntilProcessingEvents;
namespace fs = std::filesystem;

// One colour throughout, so the centre pixel tells which picture is shown, however the 4 by 4
// image is scaled or placed.
QImage Filled(QColor colour) {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

// grab() paints the widget at once, even when it was never shown, so a test can look at the
// current state without running the event loop.
QColor CentreOf(QWidget& widget) {
  const QImage shot = widget.grab().toImage();
  return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

// The global downloader, talking through a keeper of the test's own; the application-data
// folder in a temporary folder, with the product folder "Zarn" inside.
class AsyncImage : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::EnsureWidgetApp();
    static jwbase::HttpKeeper keeper("", 0);  // outlives transfers the cache still cancels
    jwbase::GetCachedImageDownloader().UseKeeperForTesting(&keeper);
    ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    // The tests write their pictures straight into this folder, so it is made before their bodies
    // run.
    fs::create_directories(product_);
  }
  void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

  testing_support::TempDir data_;
  // Initialised from data_, which therefore has to stay declared above it.
  fs::path product_ = data_ / "Zarn";
  HttpTestServer server_;
};

TEST_F(AsyncImage, ARepeatedSourceSendsNoSecondRequest) {
  HttpTestResponse png;
  png.body = ctrls_test::PngBytes(200, 100, Qt::red);
  server_.Serve("/a.png", png);
  const std::string url = server_.Url("/a.png");
  AsyncImageCtrl ctrl;
  ctrl.SetMode(0);
  // A zero side is free and follows the picture's shape: 200 by 100 at a height of 30 gives 30 *
  // 200 / 100 = 60 wide.
  ctrl.SetImageSize(0, 30);
  int changed = 0;
  int size_changes = 0;
  // Both callbacks are set before the source, so a change raised from within SetSource would be
  // counted too.
  ctrl.WhenImageChanged = [&] { ++changed; };
  ctrl.WhenSizeChange = [&] { ++size_changes; };
  ctrl.SetSource(url);
  EXPECT_EQ(ctrl.GetSource(), url);
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return changed == 1; }, 5s));
  EXPECT_EQ(ctrl.computed_size(), QSize(60, 30));
  EXPECT_GT(size_changes, 0);
  // Setting the source it already has must not lead to another request; the count is checked
  // further down.
  ctrl.SetSource(url);
  AsyncImageCtrl second;
  second.SetSource(url);  // the cache already holds the picture
  // No events ran since SetSource, so the picture has to come out of the cache within that call.
  EXPECT_EQ(second.GetImage().size(), QSize(200, 100));
  ctrl.StartDownload();  // the picture is there: nothing to fetch again
  // Gives a wrongly started request the chance to go out before the count is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(server_.request_count("/a.png"), 1);
  EXPECT_EQ(ctrl.GetStdSize(), QSize(60, 30));
  EXPECT_EQ(ctrl.size(), QSize(60, 30));
  EXPECT_EQ(CentreOf(ctrl), QColor(Qt::red));

  ctrl.SetSource("a.b");  // 10 characters or fewer: cleared
  EXPECT_EQ(ctrl.GetSource(), "");
  // Clearing the source also lets go of the cache entry, not just of the text.
  EXPECT_FALSE(ctrl.HoldsEntry());
}

// Only an http or https address with a host is fetched. A relative or scheme-less one is not
// made into "http://" + its first segment (which asks whatever host that names), nor is an
// address of another scheme: each shows the failure picture at once.
TEST_F(AsyncImage, OnlyWebAddressesWithAHostAreFetched) {
  HttpTestResponse png;
  png.body = ctrls_test::PngBytes(20, 10, Qt::red);
  server_.Serve("/a.png", png);
  const std::string url = server_.Url("/a.png");
  // Cuts behind "://", leaving host, port and path. With "http", find returns 4 and the rest
  // starts at 7.
  const std::string without_scheme = url.substr(url.find("://") + 3);
  // The first three texts name the test's own server, so a wrongly sent request would show in its
  // count. "photo/10000100101.png" has 21 characters, well over the ten that would merely clear
  // the source: it is refused for its form.
  for (const std::string& text :
       {without_scheme, "//" + without_scheme, "ftp://" + without_scheme,
        std::string("photo/10000100101.png"), std::string("/photo/10000100101.png")}) {
    SCOPED_TRACE(text);
    AsyncImageCtrl ctrl;
    ctrl.SetMode(0);
    ctrl.resize(30, 30);
    // Grey would mean that a download is pending and blue that it was refused, so the two pictures
    // must differ.
    ctrl.SetPlaceholder(Filled(Qt::gray));
    ctrl.SetFailureImage(Filled(Qt::blue));
    ctrl.SetSource(text);
    // Unlike a source that is too short, a refused one is kept and can be read back.
    EXPECT_EQ(ctrl.GetSource(), text);
    // Checked without running events: the refusal has to take effect inside SetSource.
    EXPECT_EQ(CentreOf(ctrl), QColor(Qt::blue));
    ctrl.StartDownload();  // a retry is refused alike
    EXPECT_EQ(CentreOf(ctrl), QColor(Qt::blue));
  }
  AsyncImageCtrl upper;  // the scheme in any case
  upper.SetSource("HTTP://" + without_scheme);
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return !upper.GetImage().isNull(); }, 5s));
  // The single request belongs to the control above; a fetch of /a.png for one of the refused
  // texts would raise the count.
  EXPECT_EQ(server_.request_count("/a.png"), 1) << "only the http address was asked";
}

TEST_F(AsyncImage, AFailedDownloadShowsTheFailurePictureAndARetryAsksAgain) {
  HttpTestResponse missing;
  missing.status = 404;
  server_.Serve("/missing.png", missing);
  AsyncImageCtrl ctrl;
  ctrl.SetMode(0);
  ctrl.resize(30, 30);
  ctrl.SetPlaceholder(Filled(Qt::gray));
  ctrl.SetFailureImage(Filled(Qt::blue));
  ctrl.SetSource(server_.Url("/missing.png"));
  // The loop has not run since SetSource, so the answer can't have been handled and the
  // placeholder still shows.
  EXPECT_EQ(CentreOf(ctrl), QColor(Qt::gray));
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return CentreOf(ctrl) == QColor(Qt::blue); }, 5s));
  // After a failure StartDownload sends a new request, whereas with a picture already loaded it
  // sends none.
  ctrl.StartDownload();
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return server_.request_count("/missing.png") == 2; }, 5s));
}

TEST_F(AsyncImage, SizeFollowsThePictureAndTheFixedSides) {
  testing_support::WriteFileBytes(product_ / "wide.png", ctrls_test::PngBytes(200, 100, Qt::green));
  testing_support::WriteFileBytes(product_ / "tall.png", ctrls_test::PngBytes(40, 80, Qt::green));
  struct Case {
    const char* source;  // empty: no picture
    int mode;
    int width;
    int height;
    QSize expected;
  };
  // With the 200 by 100 picture, one given side sets the other by proportion: width 50 gives
  // height 25. Two given sides are taken as they are, and none gives the picture's own size. Mode
  // -1 counts half the height, so 40 by 80 becomes 40 by 40. Without a picture a single given side
  // makes a square, and no side at all gives 1 by 1.
  const Case cases[] = {
      {"file:///wide.png", 0, 0, 30, {60, 30}},  {"file:///wide.png", 0, 30, 30, {30, 30}},
      {"file:///wide.png", 0, 50, 0, {50, 25}},  {"file:///wide.png", 0, 0, 0, {200, 100}},
      {"file:///tall.png", -1, 0, 0, {40, 40}},  {"", 0, 0, 0, {1, 1}},
      {"", 0, 0, 20, {20, 20}},                  {"", 0, 25, 20, {25, 20}},
      {"", 0, 25, 0, {25, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " " << c.width << "x" << c.height);
    AsyncImageCtrl ctrl;
    ctrl.SetMode(c.mode);
    ctrl.SetImageSize(c.width, c.height);
    // For an empty entry SetSource is not called at all, so the control is measured in its initial
    // state.
    if (*c.source != '\0') {
      ctrl.SetSource(c.source);
    }
    ctrl.UpdateSize();
    EXPECT_EQ(ctrl.computed_size(), c.expected);
  }
}

TEST_F(AsyncImage, TwoStatePictureShowsItsLowerHalfUnderTheMouse) {
  // Two 40 by 40 states stacked in one image: red in rows 0 to 39, blue in rows 40 to 79.
  QImage two(40, 80, QImage::Format_ARGB32);
  two.fill(Qt::red);
  // The temporary painter ends with this statement, so the drawing is finished before the image is
  // encoded.
  QPainter(&two).fillRect(0, 40, 40, 40, Qt::blue);
  testing_support::WriteFileBytes(product_ / "two.png", ctrls_test::PngBytes(two));
  auto ctrl = std::make_unique<AsyncImageCtrl>();
  ctrl->SetMode(AsyncImageCtrl::kTwoStateMode);
  ctrl->SetImageSize(0, 0);
  ctrl->SetSource("file:///two.png");
  ctrl->GetStdSize();
  // One state's size, half of the 80 rows, and not the size of the whole image.
  EXPECT_EQ(ctrl->size(), QSize(40, 40));
  EXPECT_EQ(CentreOf(*ctrl), QColor(Qt::red));
  // The events are sent directly to the control, so the result does not depend on where the real
  // pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(ctrl.get(), &enter);
  EXPECT_EQ(CentreOf(*ctrl), QColor(Qt::blue));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(ctrl.get(), &leave);
  EXPECT_EQ(CentreOf(*ctrl), QColor(Qt::red));
}

// Every one of these leaves the product folder or names no regular file of a sane size: the
// failure picture shows and the downloader never gets the path, so nothing is opened.
TEST_F(AsyncImage, LocalSourcesOutsideTheProductFolderAreNeverRead) {
  // A valid picture, so a refusal comes from its place and not from its contents.
  testing_support::WriteFileBytes(data_ / "outside.png", ctrls_test::PngBytes(5, 5, Qt::red));
  testing_support::WriteFileBytes(product_ / "inside.png", ctrls_test::PngBytes(6, 6, Qt::green));
  fs::create_directories(product_ / "sub");
  // The link lies inside the folder but its target does not: the place after following links
  // decides.
  fs::create_symlink(data_ / "outside.png", product_ / "link.png");
  fs::create_symlink("/dev/zero", product_ / "zero");
  fs::create_symlink(product_ / "inside.png", product_ / "sub" / "inner_link.png");
  // Opening a pipe without a writer for reading normally blocks, so a control that tried it could
  // hang the test.
  ASSERT_EQ(::mkfifo((product_ / "fifo").c_str(), 0600), 0);
  {
    testing_support::WriteFileBytes(product_ / "big.png", ctrls_test::PngBytes(2, 2, Qt::red));
    // 32 * 1024 * 1024 + 1 = 33554433 bytes, one more than 32 MiB. The file still begins with a
    // valid 2 by 2 picture, so its length is what rules it out.
    fs::resize_file(product_ / "big.png", (32u << 20) + 1);  // sparse: cheap to make
  }
  const char* refused[] = {
      "file:///../outside.png",
      "file:///&#46;&#46;/outside.png",
      "file:///sub/../../outside.png",
      "file:///link.png",
      "file:///fifo",
      "file:///zero",
      "file:////dev/zero",
      "file:///",
      "file:///big.png",
      "file:///absent.png",
  };
  jwbase::CachedImageDownloader& downloader = jwbase::GetCachedImageDownloader();
  for (const char* source : refused) {
    SCOPED_TRACE(source);
    AsyncImageCtrl ctrl;
    ctrl.SetMode(0);
    ctrl.resize(20, 20);
    ctrl.SetFailureImage(Filled(Qt::blue));
    ctrl.SetSource(source);
    EXPECT_FALSE(ctrl.HoldsEntry());
    // Looks under the control's own source; the two checks after the loop look under the resolved
    // paths, in case an entry was made under those.
    EXPECT_EQ(downloader.Find(ctrl.GetSource()), nullptr);
    EXPECT_EQ(CentreOf(ctrl), QColor(Qt::blue));
  }
  EXPECT_EQ(downloader.Find((data_ / "outside.png").string()), nullptr);
  EXPECT_EQ(downloader.Find("/dev/zero"), nullptr);

  // These stay inside once links and ".." are resolved. Neither a link nor ".." is refused as
  // such; only where the path ends counts.
  for (const char* source : {"file:///inside.png", "file:///sub/inner_link.png",
                             "file:///sub/../inside.png", "file:///sub/&#46;&#46;/inside.png"}) {
    SCOPED_TRACE(source);
    AsyncImageCtrl ctrl;
    ctrl.SetImageSize(0, 0);
    ctrl.SetSource(source);
    // The picture outside is 5 by 5, so 6 by 6 proves that the inner file was read.
    EXPECT_EQ(ctrl.GetImage().size(), QSize(6, 6));
  }
}

TEST_F(AsyncImage, AClickReportsTheDecodedLinkOnlyWhenReleasedInside) {
  AsyncImageCtrl ctrl;
  ctrl.resize(30, 30);
  std::vector<std::string> links;
  ctrl.WhenClickLink = [&](const std::string& link) { links.push_back(link); };
  QTest::mouseClick(&ctrl, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(links.empty());  // no link yet
  EXPECT_EQ(ctrl.cursor().shape(), Qt::ArrowCursor);
  ctrl.SetLink("http://x.test/?a=1&amp;b=2");
  EXPECT_EQ(ctrl.cursor().shape(), Qt::PointingHandCursor);
  QTest::mousePress(&ctrl, Qt::LeftButton, {}, QPoint(5, 5));
  // The control is 30 wide, so x = 50 lies outside and the press is dropped.
  QTest::mouseRelease(&ctrl, Qt::LeftButton, {}, QPoint(50, 5));
  EXPECT_TRUE(links.empty());
  QTest::mouseClick(&ctrl, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0], "http://x.test/?a=1&b=2");
  // Setting a link that is too short also removes the earlier one.
  ctrl.SetLink("ab");  // two characters: no link
  EXPECT_EQ(ctrl.GetLink(), "");
}

TEST(AsyncImageScreens, PicturesAsTheyArrive) {
  // The parent run only starts the child under Xvfb and takes over its result, before any widget
  // is made here.
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::EnsureWidgetApp();
  static jwbase::HttpKeeper keeper("", 0);
  jwbase::GetCachedImageDownloader().UseKeeperForTesting(&keeper);
  HttpTestServer server;
  QImage photo(160, 100, QImage::Format_ARGB32);
  photo.fill(QColor(250, 240, 220));
  {
    QPainter p(&photo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(90, 150, 220));
    p.setPen(Qt::NoPen);
    p.drawEllipse(20, 10, 80, 80);
    p.setBrush(QColor(230, 120, 60));
    p.drawRect(90, 40, 50, 50);
  }
  HttpTestResponse png;
  png.body = ctrls_test::PngBytes(photo);
  server.Serve("/photo.png", png);
  HttpTestResponse missing;
  missing.status = 404;
  server.Serve("/missing.png", missing);

  QWidget window;
  auto* row = new QHBoxLayout(&window);
  QImage failure(40, 40, QImage::Format_ARGB32);
  failure.fill(QColor(220, 220, 220));
  {
    QPainter p(&failure);
    p.setPen(QPen(QColor(200, 60, 60), 3));
    p.drawLine(10, 10, 30, 30);
    p.drawLine(30, 10, 10, 30);
  }
  int arrived = 0;
  // Adds one control to the row. The window owns it as its parent, and the callbacks copy the
  // pointer, since the local variable is gone when they run.
  auto add = [&](int mode, int width, int height, const std::string& path) {
    auto* ctrl = new AsyncImageCtrl(&window);
    ctrl->SetMode(mode);
    ctrl->SetImageSize(width, height);
    ctrl->SetFailureImage(failure);
    ctrl->WhenImageChanged = [&arrived, ctrl] {
      ++arrived;
      // The layout would otherwise choose the size itself, so the control is fixed again to the
      // size it asks for once its picture is there.
      ctrl->setFixedSize(ctrl->GetStdSize());
    };
    ctrl->WhenSizeChange = [ctrl] { ctrl->setFixedSize(ctrl->sizeHint()); };
    ctrl->SetSource(server.Url(path));
    // Before arrival the control gets the size it wants without a picture, so it has a definite
    // place in the row from the start.
    ctrl->setFixedSize(ctrl->sizeHint());
    row->addWidget(ctrl);
  };
  add(0, 0, 0, "/photo.png");
  // At a height of 50 the 160 by 100 photo is 50 * 160 / 100 = 80 wide.
  add(0, 0, 50, "/photo.png");
  add(AsyncImageCtrl::kHeadMode, 50, 50, "/photo.png");
  add(0, 40, 40, "/missing.png");
  // Index 3 is the fourth control added, the one with the missing picture. The cast holds because
  // add() puts nothing but AsyncImageCtrl into the row.
  auto* failing = static_cast<AsyncImageCtrl*>(row->itemAt(3)->widget());
  window.resize(360, 130);
  window.show();
  // The three photos are counted by their callbacks; the failed download is awaited separately by
  // looking at its pixels.
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return arrived == 3; }, 5s));
  // The strokes of the cross run from 10 to 30, so (5, 5) lies on the plain grey ground of the
  // failure picture.
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return failing->grab().toImage().pixelColor(5, 5) == QColor(220, 220, 220); }, 5s));
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "async_images"));
}

}  // namespace
