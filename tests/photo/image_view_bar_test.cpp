/*
 * Drives a thumbnail bar on its own, with no viewer around it: where it puts its thumbnails and
 * buttons, how it animates them, and which photo it reports as chosen. The fixture fills a cache
 * and a list with photos p0, p1 and so on, and records the pids that WhenSelect delivers. The
 * layout tests call SelectByPid and then Arrange before they read positions. Animations are
 * stepped by advancing the fixture's manual clock, so single frames can be compared to the pixel.
 */
#include "photo/image_view_bar.h"

#include "ctrls/pic_buttons.h"
#include "photo/photo_ctrl.h"
#include "support/qt_widget_app.h"
#include "ui/time_callback.h"
#include "ui/ui_clock.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

// A bar over `count` listed photos, each with a thumbnail unless its index is in `bare`, on a
// clock that the test moves.
class Bar {
 public:
  explicit Bar(int count, int width = 800, std::vector<int> bare = {}) {
    testing_support::EnsureWidgetApp();
    std::vector<CachedPhoto> photos;
    for (int i = 0; i < count; ++i) {
      CachedPhoto photo = cache.Get("p" + std::to_string(i));
      jwbase::PhotoStruct record;
      record.pid = photo->GetPid();
      record.src_small = "http://h/s" + std::to_string(i) + ".jpg";
      photo->Update(record);
      if (std::find(bare.begin(), bare.end(), i) == bare.end()) {
        QImage picture(130, 98, QImage::Format_ARGB32);
        picture.fill(QColor(10 * (i % 20), 80, 160));
        // A photo in `bare` still has its record and address; it lacks just this image, and that
        // is enough for the bar to refuse to select it.
        photo->SetImage(picture);
      }
      photos.push_back(photo);
    }
    list.Append(photos);
    bar = std::make_unique<ImageViewBar>(&list, "", nullptr);
    bar->resize(width, 83);
    // With thumbnails 50 pixels wide, this gap puts neighbours 55 pixels apart, which the expected
    // positions below rest on.
    bar->gap = 5;
    bar->WhenSelect = [this](const std::string& pid, const QImage&, int) {
      selected.push_back(pid);
    };
  }
  // The left edges of thumbnail `index` as the clock moves on by each of `steps`.
  std::vector<int> LeftsOf(int index, const std::vector<uint32_t>& steps) {
    std::vector<int> lefts;
    for (uint32_t ms : steps) {
      clock.Advance(ms);
      lefts.push_back(bar->thumbnail(index)->x());
    }
    return lefts;
  }

  // The order matters: members are destroyed from the last to the first, so the bar goes while the
  // list it points to, and empties on closing, is still alive.
  ui::ManualClock clock;
  PhotoCache cache;
  PhotoList list;
  std::unique_ptr<ImageViewBar> bar;
  std::vector<std::string> selected;
};

std::vector<std::string> Pids(const std::vector<CachedPhoto>& photos) {
  std::vector<std::string> out;
  for (const auto& photo : photos) {
    out.push_back(photo->GetPid());
  }
  return out;
}

TEST(ImageViewBar, CentresTheCurrentThumbnailUnderItsFrameAndGrowsItIntoPlace) {
  {
    Bar b(40);
    b.bar->SelectByPid("p10");
    b.bar->Arrange();
    EXPECT_EQ(b.bar->first_visible(), 1);
    EXPECT_EQ(b.bar->last_visible(), 19);
    // The current thumbnail is centred at (800 - 50) / 2 = 375. Photo 1 is nine places before
    // photo 10, so it lies at 375 - 9 * 55 = -120, off the left edge but still in the range.
    EXPECT_EQ(b.bar->position(1), -120);
    EXPECT_EQ(b.bar->position(10), 375);
    EXPECT_EQ(b.bar->border_plane()->geometry(), QRect(374, 1, 52, 52));
    EXPECT_EQ(b.bar->thumbnail(0), nullptr) << "no control outside the range";

    PhotoCtrl* current = b.bar->thumbnail(10);
    b.clock.Advance(499);
    EXPECT_NE(current->geometry().topLeft(), QPoint(381, 5))
        << "the grow begins after half a second";
    // Built from two points, a QRect includes both corners, so these are 35x85, 40x90 and 45x95
    // before the final 50x100. The frames fall 500, 570, 630 and 680 ms after the start, each wait
    // shorter than the last.
    const std::pair<uint32_t, QRect> steps[] = {{1, QRect(QPoint(381, 5), QPoint(415, 89))},
                                                {70, QRect(QPoint(379, 4), QPoint(418, 93))},
                                                {60, QRect(QPoint(377, 3), QPoint(421, 97))},
                                                {50, QRect(375, 2, 50, 100)}};
    for (const auto& [ms, rect] : steps) {
      b.clock.Advance(ms);
      EXPECT_EQ(current->geometry(), rect) << "after " << ms << " ms more";
    }
    EXPECT_FALSE(ui::ExistsTimeCallback(b.bar.get(), 1));
  }
  Bar first(40);
  first.bar->SelectByPid("p0");
  first.bar->Arrange();
  // The range stops at photo 0, yet the current thumbnail keeps its central place; the row is not
  // shifted left to fill the empty space.
  EXPECT_EQ(first.bar->first_visible(), 0);
  EXPECT_EQ(first.bar->position(0), 375);
}

TEST(ImageViewBar, PlacesItsButtonsFromTheMiddleAndTheyDoWhatTheySay) {
  Bar b(3, 1280);
  b.bar->SelectByPid("p0");
  b.bar->Arrange();
  // Half of 1280 is 640, where the next button starts; the previous one starts 31 pixels to its
  // left.
  const std::pair<int, int> lefts[] = {
      {ImageViewBar::kRotateRight, 573},  {ImageViewBar::kRotateLeft, 542},
      {ImageViewBar::kNext, 640},         {ImageViewBar::kPrevious, 609},
      {ImageViewBar::kActualSize, 497},   {ImageViewBar::kZoomOut, 461},
      {ImageViewBar::kZoomIn, 430},       {ImageViewBar::kDownloadPhoto, 700},
      {ImageViewBar::kDownloadAlbum, 834}};
  for (const auto& [which, left] : lefts) {
    SCOPED_TRACE(which);
    EXPECT_EQ(b.bar->button(which)->x(), left);
    // QRect's bottom() is the last row inside, so 80 leaves two free rows below a button in a bar
    // 83 high.
    EXPECT_EQ(b.bar->button(which)->geometry().bottom(), 83 - 2 - 1);
    EXPECT_EQ(b.bar->button(which)->height(), 26);
  }

  std::vector<int> rotations;
  std::vector<std::string> saved;
  b.bar->WhenRotate = [&](int type) { rotations.push_back(type); };
  b.bar->WhenDownloadPhoto = [&](CachedPhoto photo) { saved.push_back(photo->GetPid()); };
  b.bar->button(ImageViewBar::kRotateRight)->click();
  EXPECT_EQ(b.cache.Get("p0")->angle(), 900);
  b.bar->button(ImageViewBar::kRotateLeft)->click();
  EXPECT_EQ(b.cache.Get("p0")->angle(), 0);
  b.bar->Rotate(7);  // no turn, but the viewer still hears of it
  EXPECT_EQ(rotations, (std::vector<int>{0, 1, 7}));
  b.bar->button(ImageViewBar::kDownloadPhoto)->click();
  EXPECT_EQ(saved, (std::vector<std::string>{"p0"}));
}

TEST(ImageViewBar, SlidesTheRowInFromTheSideItMovesAwayFrom) {
  struct Case {
    int back;
    std::vector<int> offsets;
  };
  // Moving on to photo 11 starts the row 40 pixels too far right, and moving back to photo 9
  // starts it 40 too far left. It closes in by 15 a step: 415, 400, 385, then 375, the last step
  // cut to the 10 that remain.
  for (const Case& c : {Case{0, {40, 25, 10, 0}}, Case{1, {-40, -25, -10, 0}}}) {
    SCOPED_TRACE(c.back);
    Bar b(40);
    b.bar->SelectByPid("p10");
    b.bar->Arrange();
    b.clock.Advance(1000);  // the grow is over
    b.bar->Move(c.back);
    b.bar->Move(c.back);  // ignored while the first placement has not run
    const int index = c.back == 1 ? 9 : 11;
    EXPECT_EQ(b.bar->current_index(), index);
    EXPECT_EQ(b.selected, (std::vector<std::string>{"p" + std::to_string(index)}));
    // position() gives the resting place at once, while the control itself is still to slide
    // there.
    EXPECT_EQ(b.bar->position(index), 375);
    std::vector<int> offsets;
    // The step of 0 ms lets the pending first placement run without moving time on.
    for (int left : b.LeftsOf(index, {0, 35, 35, 35})) {
      offsets.push_back(left - 375);
    }
    EXPECT_EQ(offsets, c.offsets);
    EXPECT_FALSE(ui::ExistsTimeCallback(b.bar.get(), 1));
  }
}

TEST(ImageViewBar, SelectsOnlyPhotosWithAThumbnailAndPlacesAClickOnTheCurrentOneAtOnce) {
  Bar b(3, 800, /*bare=*/{2});
  b.bar->SelectByPid("p0");
  b.bar->Arrange();
  b.clock.Advance(1000);
  b.bar->Move(1);  // before the first photo
  QTest::mouseClick(b.bar->thumbnail(2), Qt::LeftButton, {}, QPoint(25, 25));  // no thumbnail
  EXPECT_TRUE(b.selected.empty());
  EXPECT_EQ(b.bar->current_index(), 0);

  QTest::mouseClick(b.bar->thumbnail(0), Qt::LeftButton, {}, QPoint(25, 25));
  EXPECT_EQ(b.selected, (std::vector<std::string>{"p0"}));
  EXPECT_FALSE(ui::ExistsTimeCallback(b.bar.get(), 1)) << "no slide for the same photo";
  EXPECT_EQ(b.bar->thumbnail(0)->x(), 375);

  // Neighbours come first and the current photo last; a side with no photo adds nothing.
  EXPECT_EQ(Pids(b.bar->GetNeighbours()), (std::vector<std::string>{"p1", "p0"}));
  b.bar->Move(0);
  // Lets the first move's placement run, so that the next Move is refused for the missing
  // thumbnail and not because a placement is pending.
  b.clock.Advance(200);
  b.bar->Move(0);  // p2 has no thumbnail yet
  EXPECT_EQ(b.bar->current_index(), 1);
  EXPECT_EQ(Pids(b.bar->GetNeighbours()), (std::vector<std::string>{"p0", "p2", "p1"}));
}

TEST(ImageViewBar, TheNeighboursOfASinglePhotoAreItAlone) {
  Bar single(1);
  single.bar->SelectByPid("p0");
  EXPECT_EQ(Pids(single.bar->GetNeighbours()), (std::vector<std::string>{"p0"}));
}

TEST(ImageViewBar, ClosingTheBarEmptiesThePhotoList) {
  Bar b(3);
  bool cleared = false;
  struct Listener : sigslot::has_slots<> {
    bool* cleared;
    void On() { *cleared = true; }
  };
  Listener listener;
  listener.cleared = &cleared;
  b.list.SignalCleared.connect(&listener, &Listener::On);
  b.bar.reset();
  EXPECT_TRUE(cleared);
  EXPECT_TRUE(b.list.GetPhotos().empty());
  // Find is used because Get would make the photo again. The null shows that the cache does not
  // keep a photo once the bar and the list have let go of it.
  EXPECT_EQ(b.cache.Find("p1"), nullptr);
}

}  // namespace
}  // namespace jwtalk
