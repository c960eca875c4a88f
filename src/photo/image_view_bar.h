#pragma once

#include "ctrls/static_rect.h"
#include "net/sigslot.h"
#include "photo/image_loader.h"
#include "photo/photo.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace ctrls {
class AnimatePicButton;
}  // namespace ctrls

namespace jwtalk {

class PhotoCtrl;

// The strip along the bottom of the photo viewer: the listed photos as thumbnails centred on
// the current one, which a frame marks, sliding when the current photo changes; and the
// viewer's buttons. It decides which photo is current and tells the viewer through its
// callbacks, and keeps the thumbnails in view loading. UI thread.
class ImageViewBar : public ctrls::StaticRect, public sigslot::has_slots<> {
 public:
  static constexpr int kThumbWidth = 50;
  static constexpr int kThumbHeight = 100;
  enum Buttons {
    kRotateLeft,
    kRotateRight,
    kZoomIn,
    kZoomOut,
    kActualSize,
    kPrevious,
    kNext,
    kDownloadPhoto,
    kDownloadAlbum,
    kButtonCount
  };
  enum : int { kClockwise = 0, kCounterClockwise = 1 };

  ImageViewBar(PhotoList* list, const std::string& pid, PictureLoader* thumbnails,
               QWidget* parent = nullptr);
  ~ImageViewBar() override;

  // The one layout, once the list holds the photos: one slot per listed photo from now on.
  void Arrange();
  // Makes the first photo of `pid` current, without layout or callback.
  void SelectByPid(const std::string& pid);
  [[nodiscard]] bool GetCurrent(CachedPhoto& out) const;
  // The previous photo (if any), the next (if any) and the current one.
  [[nodiscard]] std::vector<CachedPhoto> GetNeighbours() const;
  void EnableDownloads(bool enable);

  void Rotate(int type);  // kClockwise or kCounterClockwise
  void Zoom(int delta);
  void ActualSize();
  void OnDownloadPhoto();
  void OnDownloadAlbum();
  // back 1: the previous photo; 0: the next. Only to a photo whose thumbnail has arrived.
  void Move(int back);
  void OnThumbClick(const std::string& pid);
  void OnPhotosAdded(const std::vector<CachedPhoto>& photos);

  int gap = 1;  // pixels between thumbnails

  std::function<void(int type)> WhenRotate;
  std::function<void(int delta, bool wheel)> WhenZoom;
  std::function<void()> WhenActualSize;
  std::function<void(CachedPhoto photo)> WhenDownloadPhoto;
  std::function<void()> WhenDownloadAlbum;
  // The photo that became current: pid, picture and rotation.
  std::function<void(const std::string& pid, const QImage& picture, int angle)> WhenSelect;

  [[nodiscard]] int current_index() const { return current_; }
  [[nodiscard]] int first_visible() const { return first_; }
  [[nodiscard]] int last_visible() const { return last_; }
  [[nodiscard]] int position(int index) const { return positions_.at(index); }
  [[nodiscard]] PhotoCtrl* thumbnail(int index) const { return slots_.at(index); }
  [[nodiscard]] QWidget* border_plane() const { return border_; }
  [[nodiscard]] ctrls::AnimatePicButton* button(int which) const { return buttons_.at(which); }

 private:
  void Relayout(bool back, int mode);
  void UpdateVisibleRange();
  void SlideStep(int first, int last, int step);
  void GrowStep(int first, int last, int step);
  void LoadVisibleThumbnails();

  std::array<ctrls::AnimatePicButton*, kButtonCount> buttons_{};  // children
  int current_ = -1;
  int first_ = -1;
  int last_ = -1;
  QWidget* border_ = nullptr;  // child: the frame around the current thumbnail
  QWidget* strip_ = nullptr;   // child: holds the thumbnails
  PictureLoader* thumbnails_;
  std::vector<PhotoCtrl*> slots_;  // children of the strip, made when first in view
  std::vector<int> positions_;     // the final left edge of each slot's thumbnail
  bool busy_ = false;              // from a change of the current photo to its first placement
  PhotoList* list_;
};

}  // namespace jwtalk
