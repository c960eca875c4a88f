// The "_aic" object in a rich-text view: parsing, placement, links and re-layout.
#include "ctrls/async_image_object.h"

#include "base/http_keeper.h"
#include "base/image_downloader.h"
#include "ctrls/async_image.h"
#include "png_bytes.h"
#include "support/fixtures.h"
#include "support/http_test_server.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "ui/rich_text_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace std::chrono_literals;
using ctrls::AsyncImageCtrl;
namespace fs = std::filesystem;

// Searches the viewport's descendants recursively, so a picture counts from the moment its control
// has a parent there. The list's order is not relied on: callers tell the pictures apart by source
// or by size. The pointers belong to the view and must not be used after its text is replaced or
// cleared.
QList<AsyncImageCtrl*> Embedded(ui::RichTextView& view) {
  return view.viewport()->findChildren<AsyncImageCtrl*>();
}

class AsyncImageObject : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::EnsureWidgetApp();
    ctrls::RegisterAsyncImageCtrlType();
    // Static because the downloader is handed its address: it has to outlive the fixture and
    // serves later tests in the same process too.
    static jwbase::HttpKeeper keeper("", 0);
    jwbase::GetCachedImageDownloader().UseKeeperForTesting(&keeper);
    ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    fs::create_directories(data_ / "Zarn");
    testing_support::WriteFileBytes(data_ / "Zarn" / "small.png", ctrls_test::PngBytes(16, 16, Qt::red));
    testing_support::WriteFileBytes(data_ / "Zarn" / "big.png", ctrls_test::PngBytes(40, 40, Qt::blue));
    view_ = std::make_unique<ui::RichTextView>();
    view_->resize(300, 120);
    view_->show();
  }
  void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

  // Declared before the view, so the view and its pictures are destroyed first.
  testing_support::TempDir data_;
  std::unique_ptr<ui::RichTextView> view_;  // made once the application exists
};

TEST_F(AsyncImageObject, ASmallPictureSitsTenPixelsHigherAndAClickReachesTheViewsLink) {
  std::vector<std::string> links;
  view_->WhenLink = [&](const std::string& link) { links.push_back(link); };
  // Inside the second part of the object come width, height, a third number, the source, the link
  // and the tip. The "&amp;" in the link has to arrive as "&" at the click.
  view_->SetQtf(
      "text @@_aic:16&16`16 16 0 file:///small.png http://x.test/?a&amp;b <b>tip</b>` and "
      "@@_aic:40&40`40 40 0 file:///big.png _`");
  const auto ctrls = Embedded(*view_);
  ASSERT_EQ(ctrls.size(), 2);
  AsyncImageCtrl* small = ctrls[0]->GetSource().ends_with("small.png") ? ctrls[0] : ctrls[1];
  AsyncImageCtrl* big = small == ctrls[0] ? ctrls[1] : ctrls[0];
  EXPECT_EQ(small->size(), QSize(16, 16));
  EXPECT_EQ(big->size(), QSize(40, 40));
  // The small one counts 6 pixels high in its line and reaches 10 above its place.
  EXPECT_EQ(small->geometry().bottom(), big->geometry().bottom());
  // With equal bottoms and heights of 16 and 40, the small picture's top lies 24 pixels lower.
  EXPECT_GT(small->geometry().top(), big->geometry().top());

  // The tool tip is read as rich text. Had the tip gone in as markup, the plain text here would be
  // "tip" without its tags.
  QTextDocument tip;
  tip.setHtml(small->toolTip());
  EXPECT_EQ(tip.toPlainText(), "<b>tip</b>");

  QTest::mouseClick(small, Qt::LeftButton, {}, QPoint(8, 8));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0], "http://x.test/?a&b");
  QTest::mouseClick(big, Qt::LeftButton, {}, QPoint(8, 8));  // "_": no link
  EXPECT_EQ(links.size(), 1u);

  // No events are processed before the next check, so the controls have to leave the viewport
  // within Clear itself.
  view_->Clear();
  EXPECT_TRUE(Embedded(*view_).empty());
}

TEST_F(AsyncImageObject, MalformedTextEmbedsNothingAndSizesAreClamped) {
  // In turn: a width that is no number, a missing source, a fractional height and a word as the
  // third number.
  for (const char* qtf : {"@@_aic:16&16`x 16 0 file:///small.png`",
                          "@@_aic:16&16`16 16 0`", "@@_aic:16&16`16 16.5 0 file:///small.png`",
                          "@@_aic:16&16`16 16 zero file:///small.png`"}) {
    SCOPED_TRACE(qtf);
    view_->SetQtf(qtf);
    EXPECT_TRUE(Embedded(*view_).empty());
  }
  // The file is absent, so the size comes from the two given sides alone, each cut from 99999 to
  // 16384.
  view_->SetQtf("@@_aic:16&16`99999 99999 0 file:///absent.png`");
  const auto ctrls = Embedded(*view_);
  ASSERT_EQ(ctrls.size(), 1);
  EXPECT_EQ(ctrls[0]->computed_size(), QSize(16384, 16384));
}

TEST_F(AsyncImageObject, APictureThatArrivesLaterLaysTheViewOutAgain) {
  testing_support::HttpTestServer server;
  testing_support::HttpTestResponse png;
  png.body = ctrls_test::PngBytes(200, 100, Qt::green);
  png.delay = 50ms;
  server.Serve("/late.png", png);
  // The view tells its own container (a list, say) through the size-change base.
  ui::SizeChangeSource& source = *view_;
  int reported = 0;
  source.WhenSizeChange = [&] { ++reported; };
  // The second picture, 40 wide and free in height, is 40 high until the 2:1 picture comes.
  view_->SetQtf("@@_aic:30&30`0 30 0 " + server.Url("/late.png") + "`&@@_aic:40&40`40 0 0 " +
                server.Url("/late.png") + "`");
  const auto ctrls = Embedded(*view_);
  ASSERT_EQ(ctrls.size(), 2);
  // Both pictures share one address, so the source can't tell them apart. Before arrival a single
  // given side counts for both: "0 30" gives 30 by 30 and "40 0" gives 40 by 40.
  AsyncImageCtrl* by_height = ctrls[0]->GetStdSize() == QSize(30, 30) ? ctrls[0] : ctrls[1];
  AsyncImageCtrl* by_width = by_height == ctrls[0] ? ctrls[1] : ctrls[0];
  EXPECT_EQ(by_height->width(), 30);
  EXPECT_EQ(by_width->size(), QSize(40, 40));
  const int before = view_->GetHeight();
  // At 2:1 a height of 30 gives a width of 60, and a width of 40 gives a height of 20.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return by_height->width() == 60 && by_width->height() == 20; }, 5s));
  EXPECT_EQ(by_height->height(), 30);
  EXPECT_LT(view_->GetHeight(), before);
  // The two arrivals may be reported together or apart, so the exact count is left open.
  EXPECT_GE(reported, 1);
}

// A copied selection carries each picture as its source padded to a multiple of seven
// characters and then its link; a malformed object copies as nothing.
TEST_F(AsyncImageObject, ACopiedSelectionCarriesEachPictureAsText) {
  view_->SetQtf(
      "a @@_aic:16&16`16 16 0 file:///small.png http://x.test/l` b "
      "@@_aic:16&16`16 16 0 http://p.test/1234567/ _` c @@_aic:16&16`x 1 0 s` d");
  const auto pad = [](std::string text) {
    text.resize((text.size() + 6) / 7 * 7, ' ');
    return text;
  };
  const std::string local = (data_ / "Zarn").string() + "/small.png";
  view_->selectAll();
  view_->copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            "a " + pad(local) + "http://x.test/l b " + pad("http://p.test/1234567/") + " c  d");
}

TEST(AsyncImageObjectScreens, PicturesInText) {
  // The parent run starts this same test again under Xvfb and passes on its result; the code below
  // belongs to the child.
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::EnsureWidgetApp();
  ctrls::RegisterAsyncImageCtrlType();
  testing_support::TempDir data;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  fs::create_directories(data / "Zarn");
  testing_support::WriteFileBytes(data / "Zarn" / "small.png", ctrls_test::PngBytes(16, 16, QColor(230, 120, 60)));
  testing_support::WriteFileBytes(data / "Zarn" / "big.png", ctrls_test::PngBytes(60, 40, QColor(90, 150, 220)));
  ui::RichTextView view;
  view.resize(320, 120);
  view.show();
  view.SetQtf(
      "表情 @@_aic:16&16`16 16 0 file:///small.png _` 在文字中，图片 "
      "@@_aic:60&40`60 40 0 file:///big.png http://x.test/` 在行内。");
  // The window has to be exposed before it is saved as a picture.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  ASSERT_TRUE(testing_support::SaveWindowPng(view, "async_image_objects"));
}

}  // namespace
