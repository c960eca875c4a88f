#pragma once

#include "ctrls/key_ctrl.h"
#include "ctrls/static_rect.h"
#include "ctrls/text_labels.h"
#include "social/feed.h"

#include <QWidget>

#include <functional>

namespace jwtalk {

class FeedImagePannel;

// The bar laid over the bottom of a shown story picture: "View big image" on the left,
// "Download photo" and "Download album" on the right. The owning picture panel supplies the
// picture and the story, and binds "View big image" to its own viewer opener. UI thread.
class DownloadPanel : public QWidget {
 public:
  explicit DownloadPanel(QWidget* parent = nullptr);
  ~DownloadPanel() override;

  // What the bar acts on; `source` is the owner and outlives the bar.
  void SetStory(FeedImagePannel* source, const Feed& story);
  void SetViewBigImage(std::function<void()> open) { view_.WhenClick = std::move(open); }

  // Saves the shown picture where the user chooses; the extension picks the format.
  void DownloadPhoto();
  // Brings the album's download window up, or asks for a folder and downloads the album.
  void DownloadAlbum();

  [[nodiscard]] ctrls::LinkText& view_link() { return view_; }
  [[nodiscard]] ctrls::LinkText& photo_link() { return photo_; }
  [[nodiscard]] ctrls::LinkText& album_link() { return album_; }

 private:
  ctrls::ZoomImageCtrl background_;
  ctrls::ImageCtrl icon_;
  ctrls::LinkText view_;
  ctrls::LinkText photo_;
  ctrls::LinkText album_;
  FeedImagePannel* source_ = nullptr;
  Feed story_;
};

}  // namespace jwtalk
