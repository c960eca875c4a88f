/*
 * Keeps a photo's picture, cuts its thumbnail and holds the viewer's list of photos. SetImage and
 * Rotate signal after the new state is in place, so listeners read the new values. GetThumbnail
 * asks GetContentBox for the part inside a white frame before it takes a square. PhotoList
 * likewise changes its vector first and reports a change of emptiness last.
 */
#include "photo/photo.h"

#include "base/url_text.h"

#include <algorithm>
#include <utility>

namespace jwtalk {
namespace {

constexpr int kLeastCropSide = 10;

// Alpha is not looked at: a fully transparent black pixel counts as content.
bool IsContent(QRgb pixel) {
  return qRed(pixel) != 255 || qGreen(pixel) != 255 || qBlue(pixel) != 255;
}

}  // namespace

Photo::Photo(std::string pid) { record_.pid = std::move(pid); }

void Photo::SetImage(const QImage& picture) {
  picture_ = picture;
  FitAspect();
  SignalChanged();
}

// Without a positive aspect the picture stays whole. Otherwise the cut is centred: for 4:3, an 800
// x 800 picture keeps 600 rows from row 100 on.
void Photo::FitAspect() {
  const int w = aspect_.width();
  const int h = aspect_.height();
  if (w <= 0 || h <= 0) {
    return;
  }
  const int width = picture_.width();
  const int height = picture_.height();
  if (w > h) {
    const int new_height = std::max(kLeastCropSide, width * h / w);
    picture_ = picture_.copy(0, (height - new_height) / 2, width, new_height);
  } else if (width >= kLeastCropSide) {
    const int new_width = std::max(kLeastCropSide, height * w / h);
    picture_ = picture_.copy((width - new_width) / 2, 0, new_width, height);
  }
}

QRect Photo::GetContentBox() const {
  if (picture_.isNull()) {
    return {};
  }
  // One known format with 32 bits a pixel lets the loop read each line as QRgb values.
  const QImage rgb = picture_.convertToFormat(QImage::Format_ARGB32);
  int left = rgb.width();
  int right = -1;
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      if (IsContent(line[x])) {
        if (top < 0) {
          top = y;
        }
        bottom = y;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  if (top < 0) {
    return {};
  }
  return QRect(QPoint(left, top), QPoint(right, bottom));  // QRect's corners are inclusive
}

QImage Photo::GetThumbnail() {
  if (!thumbnail_.isNull() || picture_.isNull()) {
    return thumbnail_;
  }
  QRect region = GetContentBox();
  if (region.isEmpty()) {
    region = picture_.rect();
  }
  QRect square;
  // The shorter side sets the square, centred along the longer: a 100 x 60 box at (10, 20) gives
  // side 60 at (30, 20).
  if (region.height() < region.width()) {
    const int side = region.height();
    square = QRect(region.left() + (region.width() - side) / 2, region.top(), side, side);
  } else {
    const int side = region.width();
    square = QRect(region.left(), region.top() + (region.height() - side) / 2, side, side);
  }
  thumbnail_ = picture_.copy(square);
  return thumbnail_;
}

void Photo::Rotate(int delta) {
  angle_ = (angle_ + delta) % 3600;  // a negative sum stays negative
  SignalChanged();
}

void Photo::Update(const jwbase::PhotoStruct& record) {
  if (record.pid == record_.pid) {
    record_ = record;
  }
}

std::string Photo::GetBigFileName() const { return jwbase::FileNameFromUrl(record_.src_big); }

std::string PidOfKey(const std::string& key) { return key.substr(0, key.find('/')); }

// Only the first slash separates, so the address may hold more: "7/x/y" gives "x/y". A key without
// one is all pid and has no address.
std::string UrlOfKey(const std::string& key) {
  const auto slash = key.find('/');
  return slash == std::string::npos ? std::string() : key.substr(slash + 1);
}

void PhotoList::Clear() {
  photos_.clear();
  SignalCleared();
  UpdateEmpty();
}

void PhotoList::Append(const std::vector<CachedPhoto>& photos) {
  photos_.insert(photos_.end(), photos.begin(), photos.end());
  SignalPhotosAdded(photos);
  UpdateEmpty();
}

// Signals only a real change: clearing an empty list, or appending to a filled one, sends nothing
// here.
void PhotoList::UpdateEmpty() {
  const bool empty = photos_.empty();
  if (empty != empty_) {
    empty_ = empty;
    SignalEmptyChanged(empty);
  }
}

}  // namespace jwtalk
