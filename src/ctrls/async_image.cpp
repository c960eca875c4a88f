/*
 * Shows a picture from the web or from the product folder, sized by its own dimensions or by fixed
 * ones. SetSource turns the text into a web address or a checked local path and takes a cache
 * entry for it; the entry's signals then lead to a new size and a repaint. Painting falls back
 * from the entry's picture to a placeholder, a default and last a stock waiting picture. At most
 * one entry is held at a time, and its slots are disconnected before it is let go.
 */
#include "ctrls/async_image.h"

#include "appdata/image_lists.h"
#include "base/async_http_request.h"
#include "base/html_entities.h"
#include "base/image_downloader.h"
#include "base/image_routines.h"
#include "base/system_routines.h"
#include "base/url_text.h"
#include "ctrls/look_painter.h"

#include <QPainter>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace ctrls {

namespace {

constexpr std::string_view kFileScheme = "file:///";
constexpr char kProductFolder[] = "Zarn";
// The downloader refuses larger answers; a local file gets no more room.
constexpr std::uintmax_t kMaxLocalBytes = jwbase::AsyncHttpRequest::kDefaultMaxBodyBytes;

QImage Picture(std::string_view name) { return appdata::PicFrameImgsOfPictureCtrls().Get(name); }

ui::SpotImage Frame(std::string_view name) {
  const appdata::ImageList& list = appdata::PicFrameImgsOfPictureCtrls();
  const int index = list.Find(name);
  const appdata::ImageItem& item = list.Item(index);
  return {list.Get(index), item.hot_spot, item.second_spot};
}

std::filesystem::path ProductFolder() {
  std::string common;
  std::string user;
  std::string documents;
  jwbase::GetSystemFolders(common, user, documents);
  return std::filesystem::path(user) / kProductFolder;
}

}  // namespace

AsyncImageCtrl::AsyncImageCtrl(QWidget* parent) : ClickTrackingCtrl<QWidget>(parent) {
  WhenClick = [this] { OnClick(); };
}

AsyncImageCtrl::~AsyncImageCtrl() { ReleaseEntry(); }

// Returns the resolved path, or an empty string when the file is refused. A missing file is
// refused too, since canonical fails on a path that does not exist.
std::string AsyncImageCtrl::SafeProductFile(const std::string& relative) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path folder = fs::canonical(ProductFolder(), error);
  if (error) {
    return {};
  }
  // canonical resolves "..", "." and every symbolic link; an absolute `relative` replaces the
  // folder and is caught by the same test.
  const fs::path file = fs::canonical(folder / relative, error);
  if (error) {
    return {};
  }
  // Compares whole path components. For the folder /u/p, /u/p/a/b.png gives a/b.png and passes,
  // while /u/p2/b.png gives ../p2/b.png and is refused; a plain prefix test would take it. The
  // result is empty when the roots differ, and "." is the folder itself.
  const fs::path inside = file.lexically_relative(folder);
  if (inside.empty() || *inside.begin() == ".." || inside == ".") {
    return {};
  }
  // Only a regular file: a FIFO or a device would block or never end the read.
  if (!fs::is_regular_file(file, error) || error) {
    return {};
  }
  const std::uintmax_t size = fs::file_size(file, error);
  if (error || size > kMaxLocalBytes) {
    return {};
  }
  return file.string();
}

void AsyncImageCtrl::SetSource(const std::string& text) {
  // The scheme is looked for before entities are decoded, so text with an escaped scheme takes the
  // web branch.
  if (text.starts_with(kFileScheme)) {
    const std::string decoded = jwbase::DecodeHtmlEntitiesInString(text);
    const std::string relative =
        decoded.size() > kFileScheme.size() ? decoded.substr(kFileScheme.size()) : std::string();
    // Serves only to recognise the same source again; the file that gets opened is local_path_.
    const std::string full = (ProductFolder() / relative).string();
    if (local_ && full == source_) {
      return;
    }
    source_ = full;
    local_ = true;
    local_path_ = SafeProductFile(relative);
  } else {
    // Taken as it is: the downloader fetches only http and https addresses with a host.
    std::string web = jwbase::DecodeHtmlEntitiesInString(text);
    if (!local_ && web == source_) {
      return;
    }
    if (web.size() <= 10) {
      web.clear();
    }
    source_ = web;
    local_ = false;
    local_path_.clear();
  }
  fallback_ = QImage();
  // Let go before UpdateSize, which would otherwise still measure the old picture.
  ReleaseEntry();
  UpdateSize();
  if (local_ && local_path_.empty()) {
    ShowFailure();  // refused without opening the file
    return;
  }
  TakeEntry();
  // The downloader refuses such an address inside Get, before the slots could hear of it.
  if (!local_ && entry_ && !jwbase::IsWebAddressWithHost(source_)) {
    ShowFailure();
  }
}

void AsyncImageCtrl::TakeEntry() {
  // Does nothing while an entry is held, so paintEvent can call it on every paint.
  if (entry_ || source_.empty() || (local_ && local_path_.empty())) {
    return;
  }
  jwbase::CachedImageDownloader& downloader = jwbase::GetCachedImageDownloader();
  AdoptEntry(local_ ? downloader.GetLocal(local_path_) : downloader.Get(source_));
  // A local file loads inside GetLocal, before the slots above could hear of a failure.
  if (local_ && entry_->image.isNull()) {
    ShowFailure();
  }
}

void AsyncImageCtrl::AdoptEntry(jwbase::CacheRef<jwbase::ImageEntry> entry) {
  ReleaseEntry();
  entry_ = std::move(entry);
  if (!entry_) {
    return;
  }
  entry_->WhenChanged.connect(this, &AsyncImageCtrl::OnEntryChanged);
  entry_->WhenTextChanged.connect(this, &AsyncImageCtrl::OnEntryText);
  entry_->WhenFailed.connect(this, &AsyncImageCtrl::OnEntryFailed);
  // The entry may already have its picture, so the size is worked out now and not left to a
  // signal.
  UpdateSize();
}

void AsyncImageCtrl::ReleaseEntry() {
  if (entry_) {
    // An entry that outlives this reference must not call into a control that has moved on or is
    // being destroyed.
    entry_->WhenChanged.disconnect(this);
    entry_->WhenTextChanged.disconnect(this);
    entry_->WhenFailed.disconnect(this);
    entry_.reset();
  }
}

void AsyncImageCtrl::StartDownload() {
  if (local_ || source_.empty()) {
    return;
  }
  // Without an entry, taking one is enough; an entry still lacking its picture is asked for again,
  // and one with a picture is left alone.
  if (!entry_) {
    TakeEntry();
  } else if (entry_->image.isNull()) {
    jwbase::GetCachedImageDownloader().StartDownload(source_);  // refused while one runs
  }
}

void AsyncImageCtrl::SetImageSize(int width, int height) {
  if (width == fixed_width_ && height == fixed_height_) {
    return;
  }
  fixed_width_ = width;
  fixed_height_ = height;
  UpdateSize();
}

void AsyncImageCtrl::SetLink(const std::string& text) {
  // Text of one or two characters counts as no link.
  link_ = text.size() > 2 ? jwbase::DecodeHtmlEntitiesInString(text) : std::string();
  setCursor(link_.empty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// An entry hides fallback_ even while its own image is still null.
QImage AsyncImageCtrl::GetImage() const { return entry_ ? entry_->image : fallback_; }

void AsyncImageCtrl::UpdateSize() {
  const QImage picture = GetImage();
  const int fw = fixed_width_;
  const int fh = fixed_height_;
  QSize size;
  if (!picture.isNull() && picture.width() > 0 && picture.height() > 0) {
    const int w = picture.width();
    const int h = picture.height();
    // One fixed side scales the other: a 200 x 100 picture with a fixed height of 50 becomes 100 x
    // 50. Without a picture, a single fixed side gives a square.
    if (fh != 0 && fw != 0) {
      size = {fw, fh};
    } else if (fh != 0) {
      size = {fh * w / h, fh};
    } else if (fw != 0) {
      size = {fw, h * fw / w};
    } else {
      size = {w, h};
    }
    if (mode_ == kTwoStateMode) {
      // The two states lie one above the other and only one is shown. A fixed height covers both,
      // so 50 makes the control 25 high.
      size.setHeight(size.height() / 2);
    }
  } else if (fh != 0) {
    size = {fw != 0 ? fw : fh, fh};
  } else {
    size = fw != 0 ? QSize(fw, fw) : QSize(1, 1);
  }
  if (mode_ > 0) {
    // Measured with "pic0" even under the mouse, so hovering does not change the size.
    const QMargins margins = LookMargins(ui::Look(Frame("pic0")));
    size += QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
  }
  computed_ = size;
  if (this->size() != computed_) {
    NotifySizeChange();
  }
  // Needed even at the same size, since the picture may be a different one.
  update();
}

QSize AsyncImageCtrl::sizeHint() const {
  return computed_.width() != 0 && computed_.height() != 0 ? computed_ : QSize(1, 1);
}

// Also resizes the control to the computed size. Scaling or halving can bring a side down to 0, as
// for a two-state picture one pixel high; the result is then 1 x 1 and the control keeps its size.
QSize AsyncImageCtrl::GetStdSize() {
  if (size() == computed_) {
    return computed_;
  }
  if (computed_.width() != 0 && computed_.height() != 0) {
    resize(computed_);
    return computed_;
  }
  return {1, 1};
}

void AsyncImageCtrl::OnClick() {
  // ClickTrackingCtrl calls only for a release inside the control.
  if (!link_.empty() && WhenClickLink) {
    WhenClickLink(link_);
  }
}

void AsyncImageCtrl::OnEntryChanged() {
  // Comes first, so the handler finds the new size already computed.
  UpdateSize();
  if (WhenImageChanged) {
    WhenImageChanged();
  }
}

void AsyncImageCtrl::OnEntryFailed() { ShowFailure(); }

void AsyncImageCtrl::ShowFailure() {
  if (!failure_.isNull()) {
    // Seen only while GetImage has nothing to show. UpdateSize does not measure it, so it is
    // stretched to the size the control has without a picture.
    placeholder_ = failure_;
    UpdateSize();
  }
}

void AsyncImageCtrl::enterEvent(QEnterEvent* event) {
  ClickTrackingCtrl<QWidget>::enterEvent(event);
  over_ = true;
  update();
}

void AsyncImageCtrl::leaveEvent(QEvent* event) {
  ClickTrackingCtrl<QWidget>::leaveEvent(event);
  over_ = false;
  update();
}

void AsyncImageCtrl::paintEvent(QPaintEvent* /*event*/) {
  if (width() == 0 || height() == 0) {
    return;
  }
  // A local file was already tried in SetSource, so painting does not read the disk again.
  if (!local_) {
    TakeEntry();
  }
  QPainter painter(this);
  // A virtual call: a subclass can add to the picture, as the head control does with its hover
  // frame, before the corners are rounded below.
  QImage picture = GetImage();
  if (picture.isNull()) {
    picture = placeholder_;
  }
  if (picture.isNull()) {
    picture = default_;
  }
  QRect target = rect();
  const bool over = MouseOver();
  if (mode_ == kHeadMode) {
    if (picture.isNull()) {
      picture = Picture("waiting2");
    }
  } else if (mode_ == kTwoStateMode) {
    if (!picture.isNull()) {
      // The upper half is the normal state and the lower half the hover state: of 40 rows, 0 to 19
      // or 20 to 39.
      const int half = picture.height() / 2;
      picture = picture.copy(0, over ? half : 0, picture.width(), half);
    }
  } else if (mode_ > 0) {
    const ui::SpotImage frame = Frame(over ? "pic1" : "pic0");
    PaintStretchedImage(painter, frame, target, /*mask=*/false);
    // The picture goes inside the frame's margins, so it does not cover the border just drawn.
    target = target.marginsRemoved(LookMargins(ui::Look(frame)));
  }
  if (picture.isNull()) {
    picture = Picture("image_wait_panel");
  }
  if (mode_ == kHeadMode) {
    picture = jwbase::RoundCorners(picture);
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture);
}

}  // namespace ctrls
