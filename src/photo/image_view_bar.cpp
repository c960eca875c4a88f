/*
 * Turns each change of the current photo into new thumbnail positions, a short timed movement and
 * a callback to the viewer. Move and OnThumbClick set current_ and call Relayout, which updates
 * the range in view, computes the final left edges and starts SlideStep or GrowStep, while a
 * second timer asks for missing thumbnails. slots_ and positions_ are indexed like the photo list
 * and get their size in Arrange, so that has to run before the strip can move. busy_ holds off
 * another change until the first placement is done.
 */
#include "photo/image_view_bar.h"

#include "appdata/translation_catalogue.h"
#include "ctrls/pic_buttons.h"
#include "photo/photo_ctrl.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"
#include "ui/time_callback.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace jwtalk {
namespace {

// Separate ids, so that the steps of a movement, which reschedule themselves under the first,
// leave the pending thumbnail request alone.
enum : int { kPlacementTimer = 1, kQueueTimer = 2 };

constexpr int kSlideStepMs = 35;
constexpr int kGrowDelayMs = 500;
constexpr int kButtonHeight = 26;
constexpr int kButtonBottom = 2;
constexpr int kThumbTop = 2;
// The row's pitch as the visible range counts it, whatever the gap.
constexpr int kRangePitch = ImageViewBar::kThumbWidth + 1;

// The frame around the current thumbnail.
class BorderPlane final : public QWidget {
 public:
  explicit BorderPlane(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);  // the thumbnail under it takes the clicks
  }
  int frame_width = 1;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor blue(0, 158, 255);
    const int w = frame_width;
    painter.fillRect(0, 0, width(), w, blue);
    painter.fillRect(0, height() - w, width(), w, blue);
    painter.fillRect(0, 0, w, height(), blue);
    painter.fillRect(width() - w, 0, w, height(), blue);
  }
};

struct ButtonSpec {
  const char* skin_key;
  const char* label;  // translated; null for a picture alone
  int left;           // from the middle of the bar
  int width;
};

// In the order of ImageViewBar::Buttons.
constexpr ButtonSpec kButtons[] = {
    {"rotate_left", nullptr, -98, 31},
    {"rotate_right", nullptr, -67, 30},
    {"image_add", nullptr, -210, 31},
    {"image_sub", nullptr, -179, 30},
    {"factsizebutton", nullptr, -143, 39},
    {"imageviewbar_left", nullptr, -31, 31},
    {"imageviewbar_right", nullptr, 0, 30},
    {"save_image_btn", "Download photo", 60, 134},
    {"save_album_btn", "Download album", 194, 132},
};

// The offsets of the four slide steps: none, a fifth, a half and four fifths of a thumbnail.
constexpr int kSlideOffsets[] = {0, ImageViewBar::kThumbWidth / 5, ImageViewBar::kThumbWidth / 2,
                                 ImageViewBar::kThumbWidth * 4 / 5};

}  // namespace

ImageViewBar::ImageViewBar(PhotoList* list, const std::string& pid, PictureLoader* thumbnails,
                           QWidget* parent)
    : ctrls::StaticRect(parent), thumbnails_(thumbnails), list_(list) {
  const ui::SpotImage& background = jwbase::GetSkinImage("imagebarbg");
  if (!background.image.isNull()) {
    SetBackground(ui::Look(background));
  }
  strip_ = new QWidget(this);
  border_ = new BorderPlane(this);
  strip_->hide();
  border_->hide();
  for (int i = 0; i < kButtonCount; ++i) {
    auto* button = new ctrls::AnimatePicButton(this);
    button->setCursor(Qt::PointingHandCursor);
    if (kButtons[i].label != nullptr) {
      button->setText(QString::fromStdString(appdata::Translate(kButtons[i].label)));
    }
    skin::ApplySkin<ctrls::Button>(button, kButtons[i].skin_key);
    button->hide();
    buttons_[i] = button;
  }
  buttons_[kRotateLeft]->WhenAction = [this] { Rotate(kCounterClockwise); };
  buttons_[kRotateRight]->WhenAction = [this] { Rotate(kClockwise); };
  buttons_[kZoomIn]->WhenAction = [this] { Zoom(120); };
  buttons_[kZoomOut]->WhenAction = [this] { Zoom(-120); };
  buttons_[kActualSize]->WhenAction = [this] { ActualSize(); };
  buttons_[kPrevious]->WhenAction = [this] { Move(1); };
  buttons_[kNext]->WhenAction = [this] { Move(0); };
  buttons_[kDownloadPhoto]->WhenAction = [this] { OnDownloadPhoto(); };
  buttons_[kDownloadAlbum]->WhenAction = [this] { OnDownloadAlbum(); };
  SelectByPid(pid);
  // Photos listed before this connection are not signalled here; LoadVisibleThumbnails asks for
  // theirs after a layout.
  list_->SignalPhotosAdded.connect(this, &ImageViewBar::OnPhotosAdded);
}

// The thumbnails go with the strip, a child.
ImageViewBar::~ImageViewBar() { list_->Clear(); }  // the viewer's photos go with the bar

// Appends to slots_ and positions_ without clearing them, so a second call would add a second set
// of slots.
void ImageViewBar::Arrange() {
  const int cx = width();
  for (const auto& photo : list_->GetPhotos()) {
    if (photo) {
      // The slot stays null until UpdateVisibleRange first finds it in range and makes its
      // control.
      slots_.push_back(nullptr);
      positions_.push_back(0);
    }
  }
  strip_->setGeometry(0, 0, cx, height());
  strip_->show();
  static_cast<BorderPlane*>(border_)->frame_width = 2;
  // In a bar 800 wide the frame starts at 400 - 26 = 374 and the current thumbnail at 400 - 25 =
  // 375, so the frame reaches one pixel beyond it on the left and right.
  border_->setGeometry(cx / 2 - (kThumbWidth + 2) / 2, 1, kThumbWidth + 2, kThumbWidth + 2);
  border_->show();
  border_->raise();
  for (int i = 0; i < kButtonCount; ++i) {
    // In a bar 800 wide the previous button starts at 369 and is 31 wide, so the next button
    // follows it directly at 400.
    buttons_[i]->setGeometry(cx / 2 + kButtons[i].left, height() - kButtonBottom - kButtonHeight,
                             kButtons[i].width, kButtonHeight);
    buttons_[i]->show();
    buttons_[i]->raise();
  }
  Relayout(false, 2);
}

void ImageViewBar::SelectByPid(const std::string& pid) {
  const auto& photos = list_->GetPhotos();
  for (std::size_t i = 0; i < photos.size(); ++i) {
    if (photos[i] && photos[i]->GetPid() == pid) {
      current_ = static_cast<int>(i);
      return;
    }
  }
}

// On false `out` is left as it was.
bool ImageViewBar::GetCurrent(CachedPhoto& out) const {
  const auto& photos = list_->GetPhotos();
  if (current_ < 0 || current_ >= static_cast<int>(photos.size())) {
    return false;
  }
  out = photos[current_];
  return true;
}

std::vector<CachedPhoto> ImageViewBar::GetNeighbours() const {
  std::vector<CachedPhoto> around;
  const auto& photos = list_->GetPhotos();
  const int count = static_cast<int>(photos.size());
  if (current_ < 0 || current_ >= count) {
    return around;
  }
  if (current_ > 0) {
    around.push_back(photos[current_ - 1]);
  }
  if (current_ + 1 < count) {
    around.push_back(photos[current_ + 1]);
  }
  // Last on purpose: ImageLoader::Load requests from the end, so index 4 of 10 gives 3, 5, 4 and
  // photo 4 is fetched first.
  around.push_back(photos[current_]);
  return around;
}

void ImageViewBar::EnableDownloads(bool enable) {
  buttons_[kDownloadPhoto]->setEnabled(enable);
  buttons_[kDownloadAlbum]->setEnabled(enable);
}

void ImageViewBar::Rotate(int type) {
  CachedPhoto photo;
  if ((type == kClockwise || type == kCounterClockwise) && GetCurrent(photo)) {
    photo->Rotate(type == kClockwise ? 900 : -900);
  }
  // Runs after the photo itself has been turned, and also when there is no current photo.
  if (WhenRotate) {
    WhenRotate(type);
  }
}

void ImageViewBar::Zoom(int delta) {
  if (WhenZoom) {
    WhenZoom(delta, false);
  }
}

void ImageViewBar::ActualSize() {
  if (WhenActualSize) {
    WhenActualSize();
  }
}

void ImageViewBar::OnDownloadPhoto() {
  CachedPhoto photo;
  if (GetCurrent(photo) && WhenDownloadPhoto) {
    WhenDownloadPhoto(photo);
  }
}

void ImageViewBar::OnDownloadAlbum() {
  // Used just to check that a photo is current; the callback takes no photo.
  CachedPhoto photo;
  if (GetCurrent(photo) && WhenDownloadAlbum) {
    WhenDownloadAlbum();
  }
}

void ImageViewBar::Move(int back) {
  const auto& photos = list_->GetPhotos();
  if (photos.empty() || busy_) {
    return;
  }
  const int target = current_ + (back == 1 ? -1 : 1);
  // Photos listed after the layout have no slot and cannot be reached.
  if (target < 0 || target >= static_cast<int>(std::min(photos.size(), slots_.size()))) {
    return;
  }
  const CachedPhoto& photo = photos[target];
  const QImage picture = photo->GetImage();
  if (picture.isNull()) {
    return;  // its thumbnail has not arrived
  }
  current_ = target;
  // Cleared by the first SlideStep, which comes from a timer; until then further moves and clicks
  // are ignored.
  busy_ = true;
  Relayout(back == 1, 1);
  if (WhenSelect) {
    WhenSelect(photo->GetPid(), picture, photo->angle());
  }
}

void ImageViewBar::OnThumbClick(const std::string& pid) {
  if (busy_) {
    return;
  }
  const auto photos = list_->GetPhotos();  // a copy: the callback may change the list
  for (int i = 0; i < static_cast<int>(photos.size()); ++i) {
    if (photos[i]->GetPid() != pid) {
      continue;
    }
    const QImage picture = photos[i]->GetImage();
    if (picture.isNull()) {
      return;
    }
    const int old = current_;
    current_ = i;
    if (WhenSelect) {
      WhenSelect(pid, picture, photos[i]->angle());
    }
    ui::KillTimeCallback(this, kPlacementTimer);
    // Must come before Relayout: a click on the current thumbnail uses mode 0, where SlideStep
    // runs inside the call and clears the flag. Set afterwards, it would stay true and block later
    // moves and clicks.
    busy_ = true;
    Relayout(i < old, i != old ? 1 : 0);
  }
}

void ImageViewBar::OnPhotosAdded(const std::vector<CachedPhoto>& photos) {
  if (photos.empty() || thumbnails_ == nullptr) {
    return;
  }
  std::vector<std::string> keys;
  keys.reserve(photos.size());
  for (const auto& photo : photos) {
    keys.push_back(photo->GetThumbnailKey());
  }
  // Covers the added photos whether in view or not; LoadVisibleThumbnails asks again for those in
  // view that still have no picture.
  thumbnails_->Process(keys);
}

// Mode 1 slides the thumbnails in, from the left when `back` is set and else from the right; mode
// 2 grows them after a delay; any other mode places them at once. A movement still running is
// cancelled first.
void ImageViewBar::Relayout(bool back, int mode) {
  ui::KillTimeCallback(this, kPlacementTimer);
  UpdateVisibleRange();
  // Chosen so that the current thumbnail lands in the middle. With width 800, gap 1, current_ 10
  // and first_ 1, base is 400 - 25 - 9 * 51 = -84, and slot 10 gets -84 + 459 = 375.
  const int base = width() / 2 - kThumbWidth / 2 - (current_ - first_) * (kThumbWidth + gap);
  for (int i = first_; i < last_; ++i) {
    positions_[i] = base + (i - first_) * (kThumbWidth + gap);
  }
  const int first = first_;
  const int last = last_;
  if (mode == 1) {
    const int step = back ? -3 : 3;
    ui::SetTimeCallback(
        this, 0, [this, first, last, step] { SlideStep(first, last, step); }, kPlacementTimer);
  } else if (mode == 2) {
    ui::SetTimeCallback(
        this, kGrowDelayMs, [this, first, last] { GrowStep(first, last, 3); }, kPlacementTimer);
  } else {
    SlideStep(first, last, 0);
  }
  // Replaces a request still waiting, so the one that runs reads the newest range.
  ui::KillTimeCallback(this, kQueueTimer);
  ui::SetTimeCallback(
      this, 1, [this] { LoadVisibleThumbnails(); }, kQueueTimer);
}

// Width 800 gives half = 400 / 51 = 7. With photo 10 of 100 current, the range is 1 up to but not
// including 19: a few more than fit, so that the edges stay filled during a slide.
void ImageViewBar::UpdateVisibleRange() {
  const int half = (width() / 2) / kRangePitch;
  const int count = static_cast<int>(slots_.size());
  const int first = std::max(0, current_ - half - 2);
  const int last = std::min(count, current_ + half + 2);
  const auto& photos = list_->GetPhotos();
  for (int i = first; i < last; ++i) {
    if (slots_[i] == nullptr) {
      auto* ctrl = new PhotoCtrl(photos[i], strip_);
      ctrl->WhenClick = [this](const std::string& pid) { OnThumbClick(pid); };
      slots_[i] = ctrl;
    }
  }
  // Both are -1 before the first layout, when there is no earlier range to hide. Controls that
  // leave the range are hidden and kept for reuse; the placement steps show them again.
  if (first_ != -1 && last_ != -1) {
    for (int i = first_; i < last_; ++i) {
      if ((i < first || i >= last) && slots_[i] != nullptr) {
        slots_[i]->hide();
      }
    }
  }
  first_ = first;
  last_ = last;
}

// The sign of `step` is the side the thumbnails come from, its size the steps left. From 3 they
// stand 40, 25, 10 and then 0 pixels right of their final place.
void ImageViewBar::SlideStep(int first, int last, int step) {
  const int offset = kSlideOffsets[std::abs(step)];
  for (int i = first; i < last; ++i) {
    const int x = positions_[i] + (step > 0 ? offset : -offset);
    slots_[i]->setGeometry(x, kThumbTop, kThumbWidth, kThumbHeight);
    slots_[i]->show();
  }
  if (step != 0) {
    const int next = step > 0 ? step - 1 : step + 1;
    ui::SetTimeCallback(
        this, kSlideStepMs, [this, first, last, next] { SlideStep(first, last, next); },
        kPlacementTimer);
  } else {
    ui::KillTimeCallback(this, kPlacementTimer);
  }
  update();
  // Cleared at the first step, not the last, so a new move can cut a slide short; Relayout then
  // cancels the steps left.
  busy_ = false;
}

void ImageViewBar::GrowStep(int first, int last, int step) {
  for (int i = first; i < last; ++i) {
    const int x = positions_[i];
    if (step > 0) {
      // QRect takes its second corner as inclusive, hence the - 1. Steps 3, 2 and 1 give 35 x 85,
      // 40 x 90 and 45 x 95 pixels, and step 0 the full 50 x 100.
      slots_[i]->setGeometry(
          QRect(QPoint(x + 2 * step, step + kThumbTop),
                QPoint(x + kThumbWidth - 3 * step - 1, kThumbHeight + kThumbTop - 4 * step - 1)));
    } else {
      slots_[i]->setGeometry(x, kThumbTop, kThumbWidth, kThumbHeight);
    }
    slots_[i]->show();
  }
  if (step > 0) {
    const int next = step - 1;
    // The waits shorten as the thumbnails grow: 70, 60, then 50 ms.
    ui::SetTimeCallback(
        this, 10 * next + 50, [this, first, last, next] { GrowStep(first, last, next); },
        kPlacementTimer);
  } else {
    ui::KillTimeCallback(this, kPlacementTimer);
  }
  update();
  busy_ = false;
}

void ImageViewBar::LoadVisibleThumbnails() {
  const auto& photos = list_->GetPhotos();
  std::vector<std::string> keys;
  // Runs from a timer, so the list may have shrunk since the range was computed; the size check
  // keeps the index inside it.
  for (int i = std::max(first_, 0); i < last_ && i < static_cast<int>(photos.size()); ++i) {
    if (photos[i]->GetImage().isNull()) {
      keys.push_back(photos[i]->GetThumbnailKey());
    }
  }
  if (!keys.empty() && thumbnails_ != nullptr) {
    thumbnails_->Process(keys);
  }
}

}  // namespace jwtalk
