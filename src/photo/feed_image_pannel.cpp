/*
 * Shows a story's small picture and swaps it for the big one once that has loaded. Start enters
 * kWaiting and loads the big picture from the story's own address, or asks the REST client for one
 * through RequestByStype; the reply handlers then feed the address to LoadBigImage. Results,
 * timeouts and clicks end in SetState, which switches the visible parts, stores the state and lays
 * the panel out again. big_url_ and entry_ carry the current picture between these steps. UI
 * thread callbacks may come late, so handlers check that the panel or its state still fits.
 */
#include "photo/feed_image_pannel.h"

#include "appdata/translation_catalogue.h"
#include "base/async_ptr_callback.h"
#include "base/image_downloader.h"
#include "base/jwapi/rest_client.h"
#include "base/thread_pool.h"
#include "config/stat_timing.h"
#include "feed/feed_views_client.h"
#include "feed/work_area.h"
#include "photo/image_view_manager.h"
#include "skin/data_loader.h"
#include "ui/ctrl_pos.h"
#include "ui/time_callback.h"

#include <QCursor>
#include <QFontMetrics>
#include <QPointer>

#include <algorithm>

namespace jwtalk {
namespace {

constexpr char kStatKey[] = "stat-m.fdimg";
constexpr char kLinkStyle[] = "feed_reply_link";
constexpr int kSmallWidth = 120;
constexpr int kBarHeight = 40;
// Setting and killing the timeout use the same id, so both act on the same timer of this panel.
constexpr int kTimeoutId = 1;

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

QImage SkinImage(const char* key) { return jwbase::GetSkinImage(key).image; }

QCursor ZoomCursor() {
  const QImage cursor = SkinImage("zoomout_cursor");
  return cursor.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(QPixmap::fromImage(cursor));
}

void SetUpLink(ctrls::LinkText& link, const char* key) {
  link.setText(Tr(key));
  link.setAttribute(Qt::WA_TranslucentBackground);
  link.SetStyle(&jwbase::GetDataLoader().GetOnce<skin::TextStyle>(kLinkStyle));
}

// Stories without an owner id fall back to the actor.
int64_t StoryOwner(const Feed& story) { return story.ownerid != 0 ? story.ownerid : story.actor; }

}  // namespace

FeedImagePannel::FaildInfoPanel::FaildInfoPanel(QWidget* parent)
    : TransparentCtrl(parent), reload(this), cancel(this) {
  // A wash over the small picture, which stays in sight under the links.
  SetBackground(QColor(255, 255, 255, 170));
  SetUpLink(reload, "Reload");
  SetUpLink(cancel, "Cancel");
  PlaceLinks();
}

void FeedImagePannel::FaildInfoPanel::PlaceLinks() {
  // 50 and 24 wide side by side round the middle, or as wide as a longer text needs; under
  // the waiting picture when there is one.
  const int reload_width =
      std::max(50, QFontMetrics(reload.font()).horizontalAdvance(reload.text()) + 4);
  const int cancel_width =
      std::max(24, QFontMetrics(cancel.font()).horizontalAdvance(cancel.text()) + 4);
  // With a waiting picture 16 high, the links are centred 16 / 2 + 12 = 20 below the middle. The
  // result depends on the image, so PlaceLinks has to run again after SetImage, as Start does.
  const int below = image().isNull() ? 0 : image().height() / 2 + 12;
  // The centres are shifted by half a width plus 3, which leaves 6 between the links: at 50 and 24
  // wide they sit at -28 and 15, covering -53 to -3 and 3 to 27.
  ui::Pos(reload).HCenterPos(reload_width, -(reload_width / 2 + 3)).VCenterPos(24, below);
  ui::Pos(cancel).HCenterPos(cancel_width, cancel_width / 2 + 3).VCenterPos(24, below);
}

FeedImagePannel::FeedImagePannel(ImageViewManager* viewer, QWidget* parent)
    : FeedContentPannel(parent),
      viewer_(viewer),
      wait_(this),
      big_(ZoomCursor(), this),
      failed_(this),
      download_(this) {
  wait_.hide();
  big_.hide();
  failed_.hide();
  download_.hide();
}

FeedImagePannel::~FeedImagePannel() {
  // The timer's callback holds a plain `this`, so it must not outlive the panel.
  ui::KillTimeCallback(this, kTimeoutId);
  ReleaseEntry();
}

// Without a client there is no REST access. A story that carries its big picture's address still
// loads, and one that does not waits until the timeout turns it to kFailed.
void FeedImagePannel::SetFeed(const Feed& feed, FeedViewsClient* client) {
  Start(feed, client != nullptr ? client->GetRestClient() : nullptr,
        client != nullptr ? &client->GetThreadPool() : nullptr);
}

void FeedImagePannel::Start(const Feed& feed, std::shared_ptr<jwapi::RestClient> rest,
                            jwbase::ThreadPool* pool) {
  story_ = feed;
  rest_ = std::move(rest);
  pool_ = pool;
  // The big picture may take 60 percent of the work area's height: 600 of 1000, from which
  // LayoutShown takes another 20.
  max_picture_height_ = static_cast<int>(WorkAreaOf(*this).height() * 0.6);

  ctrls::AsyncImageCtrl& small = small_picture();
  small.SetSource(!story_.image.empty()    ? story_.image
                  : !story_.images.empty() ? story_.images.front()
                                           : std::string());
  small.SetImageSize(kSmallWidth, 0);
  small.WhenClick = [this] { RequestBigImage(); };
  small.show();

  wait_.SetImage(SkinImage("bigimage_wait"));
  wait_.hide();
  failed_.SetImage(SkinImage("tinyimg_wait"));
  failed_.PlaceLinks();
  jwbase::StatTiming().MarkMulti(kStatKey, this);
  failed_.reload.WhenClick = [this] { RequestBigImage(); };
  failed_.cancel.WhenClick = [this] { SetState(kSmall); };
  download_.SetStory(this, story_);

  // Must come before the load: a picture already in the cache goes to kShown inside LoadBigImage,
  // and a later kWaiting would cover it again.
  SetState(kWaiting);
  big_url_ = !story_.bigimage.empty()    ? story_.bigimage
             : !story_.bigimages.empty() ? story_.bigimages.front()
                                         : std::string();
  if (!big_url_.empty()) {
    LoadBigImage(big_url_);
  } else {
    RequestByStype();
  }
}

// The entry comes from the common image cache and may live on after the reset, so this panel's
// connections are cut first.
void FeedImagePannel::ReleaseEntry() {
  if (entry_) {
    entry_->WhenChanged.disconnect(this);
    entry_->WhenFailed.disconnect(this);
    entry_.reset();
  }
}

// A picture at hand is shown at once and needs no signals. Otherwise the state stays as the caller
// set it, and one of the two signals ends the wait.
void FeedImagePannel::LoadBigImage(const std::string& url) {
  ReleaseEntry();
  entry_ = jwbase::GetCachedImageDownloader().Get(url);
  big_.WhenClick = [this] { OpenViewer(); };
  if (!entry_->image.isNull()) {
    big_image_ = entry_->image;
    big_.SetImage(big_image_);
    SetState(kShown);
    return;
  }
  entry_->WhenChanged.connect(this, &FeedImagePannel::OnBigImageLoaded);
  entry_->WhenFailed.connect(this, &FeedImagePannel::OnBigImageFailed);
}

void FeedImagePannel::OnBigImageFailed() {
  // A download that failed ends the wait now rather than at the timeout.
  if (state_ == kWaiting) {
    SetState(kFailed);
  }
}

void FeedImagePannel::OnBigImageLoaded() {
  // A change can be signalled without a usable picture; the wait then simply goes on.
  if (!entry_ || entry_->image.isNull()) {
    return;
  }
  big_image_ = entry_->image;
  big_.SetImage(big_image_);
  SetState(kShown);
  jwbase::StatTiming().MarkMulti(kStatKey, this);
}

// Serves the click on the small picture and "Reload". An address found by an earlier request is
// kept in big_url_, so a retry goes straight to the picture.
void FeedImagePannel::RequestBigImage() {
  SetState(kWaiting);
  if (!big_url_.empty()) {
    LoadBigImage(big_url_);
  } else {
    RequestByStype();
  }
}

std::string FeedImagePannel::StoryPhotoId() const {
  // A photo story carries its photo id at the top; a shared photo inside its photo element.
  return std::to_string(story_.stype == 701 ? story_.objid : story_.photoid);
}

void FeedImagePannel::RequestByStype() {
  if (rest_ == nullptr || pool_ == nullptr) {
    return;
  }
  // The reply may arrive after the panel is gone, and the guarded pointer then drops it.
  const QPointer<FeedImagePannel> self(this);
  switch (story_.stype) {
    case 103:
    case 701:
    case 702:
    case 703:
    case 704:
      (void)pool_->Post(jwbase::CreateAsyncPtrCallback<std::vector<jwapi::PhotoStruct>>(
          [self](int32_t result, std::vector<jwapi::PhotoStruct> photos) {
            if (self) self->OnPhotoList(result, photos);
          },
          rest_, &jwapi::RestClient::GetPhotos, StoryOwner(story_), story_.albumid, StoryPhotoId(),
          1, 100));
      break;
    case 104:
      (void)pool_->Post(jwbase::CreateAsyncPtrCallback<std::vector<jwapi::AlbumInfo>>(
          [self](int32_t result, std::vector<jwapi::AlbumInfo> albums) {
            if (self) self->OnAlbumList(result, albums);
          },
          rest_, &jwapi::RestClient::GetAlbums, StoryOwner(story_),
          std::to_string(story_.albumid)));
      break;
    // Other kinds of story send no request, so their wait ends at the timeout.
    default:
      break;
  }
}

// Only the first photo matters, and its own error field decides instead of the result code. An
// empty list, an error or a missing address ends in kFailed.
void FeedImagePannel::OnPhotoList(int /*result*/, const std::vector<jwapi::PhotoStruct>& photos) {
  if (state_ != kWaiting) {
    return;  // shown, cancelled or failed meanwhile
  }
  if (!photos.empty() && photos.front().error == 0) {
    if (photos.front().src_big.empty()) {
      SetState(kFailed);
    } else {
      big_url_ = photos.front().src_big;
      LoadBigImage(big_url_);
    }
    return;
  }
  SetState(kFailed);
}

// Takes the first album with the story's id and no error. Its description is passed on even when
// the wait is already over, whereas its picture is loaded only in kWaiting. When no album fits,
// the wait ends in kFailed.
void FeedImagePannel::OnAlbumList(int /*result*/, const std::vector<jwapi::AlbumInfo>& albums) {
  for (const jwapi::AlbumInfo& album : albums) {
    if (album.aid != story_.albumid || album.error != 0) {
      continue;
    }
    if (state_ == kWaiting) {
      if (album.url.empty()) {
        SetState(kFailed);
      } else {
        big_url_ = album.url;
        LoadBigImage(big_url_);
      }
    }
    if (WhenAlbumDescription) {
      WhenAlbumDescription(album.description);
    }
    return;
  }
  if (state_ == kWaiting) {
    SetState(kFailed);
  }
}

void FeedImagePannel::OpenViewer() {
  if (viewer_ == nullptr) {
    return;
  }
  switch (story_.stype) {
    case 103:
    case 701:
    case 704:
      viewer_->ShowAlbum(std::to_string(story_.albumid), StoryPhotoId(), story_, &big_);
      break;
    case 104:
      viewer_->ShowPhotos(story_, &big_);
      break;
    default:
      break;
  }
}

void FeedImagePannel::SwitchParts(int state) {
  switch (state) {
    case kSmall:
      big_.hide();
      failed_.hide();
      wait_.hide();
      small_picture().show();
      ui::KillTimeCallback(this, kTimeoutId);
      break;
    case kWaiting:
      big_.hide();
      failed_.hide();
      wait_.show();
      wait_.raise();
      wait_.update();
      // A second request while waiting waits a whole minute again.
      ui::SetTimeCallback(
          this, kTimeoutMs,
          [this] {
            if (state_ == kWaiting) {
              SetState(kFailed);
            }
          },
          kTimeoutId);
      break;
    case kShown:
      small_picture().hide();
      wait_.hide();
      failed_.hide();
      big_.show();
      ui::KillTimeCallback(this, kTimeoutId);
      ui::Pos(download_).HSizePos(0, 0).BottomPos(0, kBarHeight);
      download_.show();
      download_.raise();
      break;
    // The small picture stays visible because the failure panel is a translucent wash laid over
    // it.
    case kFailed:
      small_picture().show();
      failed_.show();
      failed_.raise();
      failed_.update();
      wait_.hide();
      big_.hide();
      ui::KillTimeCallback(this, kTimeoutId);
      break;
    default:
      break;
  }
}

// SwitchParts gets the new state as an argument, but UpdateLayout reads state_, so the state is
// stored between the two. WhenBigImageShown runs last, when the panel already has its new layout.
void FeedImagePannel::SetState(int state) {
  SwitchParts(state);
  state_ = state;
  if (state == kShown) {
    download_.SetViewBigImage([this] { OpenViewer(); });
    UpdateLayout();
    if (WhenBigImageShown) {
      WhenBigImageShown();
    }
    return;
  }
  UpdateLayout();
}

QSize FeedImagePannel::LayoutShown() {
  int caption_height = 0;
  if (QWidget* caption = extra_ctrl()) {
    caption_height = caption->height();
    caption->setGeometry(10, 2, caption->width(), caption_height);
  }
  int w = big_image_.width();
  int h = big_image_.height();
  // The width is limited first and the height after that, on the reduced size, so both limits hold
  // and the proportion is kept. With a height limit of 580, a picture of 400 by 1160 within the
  // width limit becomes 200 by 580. The test for h > 0 avoids dividing by zero for an empty
  // picture.
  if (w > kMaxWidth) {
    h = h * kMaxWidth / w;
    w = kMaxWidth;
  }
  const int max_height = max_picture_height_ - 20;
  if (max_height < h && h > 0) {
    w = w * max_height / h;
    h = max_height;
  }
  big_.setGeometry(10, 8, w, h);
  big_.SetImage(big_image_);
  // Narrows the bar to the picture's width, replacing the full width that SwitchParts gave it.
  ui::Pos(download_).LeftPos(10, w).BottomPos(0, kBarHeight);
  return {w + 26, caption_height + h + 16};
}

// The lambda places the parts for the current state and returns the size the panel needs: 10 to
// the left and 16 to the right make the 26, and the small picture gets 16 extra in height. A small
// picture of 120 by 90 gives 146 by 106, in kFailed too, where it only sits 4 higher.
void FeedImagePannel::UpdateLayout() {
  RunLayout([this]() -> QSize {
    const QSize small = small_picture().GetStdSize();
    switch (state_) {
      case kSmall:
      case kWaiting:
        small_picture().setGeometry(10, 8, small.width(), small.height());
        wait_.setGeometry(10, 8, small.width(), small.height());
        return {small.width() + 26, small.height() + 16};
      case kFailed:
        small_picture().setGeometry(10, 4, small.width(), small.height());
        failed_.setGeometry(10, 4, small.width(), small.height());
        return {small.width() + 26, small.height() + 16};
      case kShown:
        return LayoutShown();
      default:
        return {26, 16};
    }
  });
}

}  // namespace jwtalk
