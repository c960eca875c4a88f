#pragma once

#include "base/cache_manager.h"
#include "base/image_entry.h"
#include "base/jwapi/media_records.h"
#include "ctrls/key_ctrl.h"
#include "ctrls/mixins.h"
#include "ctrls/text_labels.h"
#include "feed/feed_content_pannel.h"
#include "net/sigslot.h"
#include "photo/download_panel.h"
#include "photo/transparent_ctrl.h"
#include "social/feed.h"

#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jwapi {
class RestClient;
}  // namespace jwapi
namespace jwbase {
class ThreadPool;
}  // namespace jwbase

namespace jwtalk {

class ImageViewManager;

// The picture side of a photo story window. It shows the story's small picture, fetches the big
// one (from the story's address, else through the service's photo or album list) with a
// waiting cover over the small picture, then shows the big picture fitted into 700 pixels and
// the work area, with the download bar under it. A fetch that fails or takes over a minute
// shows "Reload" and "Cancel" over the small picture. A click on the big picture opens the
// photo viewer. UI thread.
class FeedImagePannel : public FeedContentPannel, public sigslot::has_slots<> {
 public:
  enum State : int { kSmall = 0, kWaiting = 1, kShown = 2, kFailed = 3 };
  static constexpr int kTimeoutMs = 60000;
  static constexpr int kMaxWidth = 700;

  // The failure cover: "Reload" and "Cancel" over the small picture's waiting picture.
  class FaildInfoPanel : public TransparentCtrl {
   public:
    explicit FaildInfoPanel(QWidget* parent = nullptr);
    void PlaceLinks();
    ctrls::LinkText reload;
    ctrls::LinkText cancel;
  };

  // `viewer` opens the photo viewer (null: clicks open nothing); it outlives the panel.
  explicit FeedImagePannel(ImageViewManager* viewer, QWidget* parent = nullptr);
  ~FeedImagePannel() override;

  void SetFeed(const Feed& feed, FeedViewsClient* client) override;
  // SetFeed with the service calls' client and pool at hand (null: none are made).
  void Start(const Feed& feed, std::shared_ptr<jwapi::RestClient> rest, jwbase::ThreadPool* pool);
  void SetState(int state) override;
  void UpdateLayout() override;

  // Shows the picture of `url` from the image cache, at once when it is there.
  void LoadBigImage(const std::string& url);
  // Starts the whole fetch again: the small picture's click and "Reload".
  void RequestBigImage();
  // Opens the photo viewer on the story's album or photos.
  virtual void OpenViewer();
  // The caption shown above the big picture (null: none).
  void SetCaptionCtrl(std::unique_ptr<QWidget> caption) { SetExtraCtrl(std::move(caption)); }

  [[nodiscard]] std::string GetBigImageUrl() const { return big_url_; }
  [[nodiscard]] QImage GetBigImage() const { return big_image_; }
  [[nodiscard]] int state() const { return state_; }
  [[nodiscard]] const Feed& story() const { return story_; }
  [[nodiscard]] TransparentCtrl& wait_cover() { return wait_; }
  [[nodiscard]] FaildInfoPanel& failure_cover() { return failed_; }
  [[nodiscard]] ctrls::ZoomImageCtrl& big_picture() { return big_; }
  [[nodiscard]] DownloadPanel& download_bar() { return download_; }

  std::function<void()> WhenBigImageShown;
  std::function<void(const std::string& description)> WhenAlbumDescription;

 protected:
  // Asks the service for the story's photo or album, by its kind.
  void RequestByStype();
  void OnPhotoList(int result, const std::vector<jwapi::PhotoStruct>& photos);
  void OnAlbumList(int result, const std::vector<jwapi::AlbumInfo>& albums);
  void OnBigImageLoaded();
  void OnBigImageFailed();
  // The story's photo id as the service's photo calls and the viewer take it.
  [[nodiscard]] std::string StoryPhotoId() const;
  // The state switch without the binding of state 2, for the panels that bind their own.
  void SwitchParts(int state);
  // Places the big picture's control and the bar for `picture`; answers the panel's size.
  [[nodiscard]] QSize LayoutShown();

  ImageViewManager* viewer_;
  Feed story_;
  std::string big_url_;
  QImage big_image_;
  int state_ = kSmall;

 private:
  void ReleaseEntry();

  std::shared_ptr<jwapi::RestClient> rest_;
  jwbase::ThreadPool* pool_ = nullptr;
  TransparentCtrl wait_;
  jwbase::CacheRef<jwbase::ImageEntry> entry_;
  ctrls::CursorCtrl<ctrls::ClickTrackingCtrl<ctrls::ZoomImageCtrl>> big_;
  FaildInfoPanel failed_;
  DownloadPanel download_;
};

}  // namespace jwtalk
