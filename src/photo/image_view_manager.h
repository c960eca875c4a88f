#pragma once

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace jwtalk {

class Feed;
class ImageViewCtrl;
class PhotoClient;

// The keeper of the photo viewer: every request makes a new viewer in place of the last one.
// Owned by the Client, made on first use. UI thread.
class ImageViewManager {
 public:
  explicit ImageViewManager(PhotoClient* client);
  ~ImageViewManager();
  ImageViewManager(const ImageViewManager&) = delete;
  ImageViewManager& operator=(const ImageViewManager&) = delete;

  // Opens the viewer on album `aid` at photo `pid`; the loading panel lies over `anchor`.
  void ShowAlbum(const std::string& aid, const std::string& pid, const Feed& story,
                 QWidget* anchor);
  // Opens the viewer on what others put into the photo list.
  void ShowPhotos(const Feed& story, QWidget* anchor);
  // Closes the open viewer (of any process of this user) and makes a new one.
  ImageViewCtrl* RecreateViewer();
  // Frees the current viewer, if any (log-out and quit).
  void CloseViewer();
  // Frees `viewer` once the call that asks for it has returned (the viewer asks itself).
  void RemoveViewer(ImageViewCtrl* viewer);

  [[nodiscard]] ImageViewCtrl* current() const { return current_; }

 private:
  std::vector<std::unique_ptr<ImageViewCtrl>> viewers_;
  PhotoClient* client_;
  ImageViewCtrl* current_ = nullptr;
};

}  // namespace jwtalk
