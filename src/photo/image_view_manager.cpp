#include "photo/image_view_manager.h"

#include "photo/image_view_ctrl.h"
#include "photo/photo_client.h"
#include "photo/photo_manager.h"

#include <algorithm>

namespace jwtalk {

ImageViewManager::ImageViewManager(PhotoClient* client) : client_(client) {}

ImageViewManager::~ImageViewManager() = default;

ImageViewCtrl* ImageViewManager::RecreateViewer() {
  ImageViewCtrl::CloseExistingViewer();
  CloseViewer();
  viewers_.push_back(std::make_unique<ImageViewCtrl>(this, &client_->GetPhotoManager(), client_));
  current_ = viewers_.back().get();
  return current_;
}

void ImageViewManager::ShowAlbum(const std::string& aid, const std::string& pid, const Feed& story,
                                 QWidget* anchor) {
  ImageViewCtrl* viewer = RecreateViewer();
  viewer->SetStory(story);
  // Also while the store still queries another album: the new query abandons that one, so
  // this viewer never shows the other album's photos.
  if (anchor != nullptr) {
    viewer->PlaceNear(anchor);
  }
  client_->GetPhotoManager().GetPhotoList().Clear();
  viewer->LoadAlbum(aid, pid);
}

void ImageViewManager::ShowPhotos(const Feed& story, QWidget* anchor) {
  ImageViewCtrl* viewer = RecreateViewer();
  viewer->SetStory(story);
  if (anchor != nullptr) {
    viewer->PlaceNear(anchor);
  }
  client_->GetPhotoManager().GetPhotoList().Clear();
}

void ImageViewManager::CloseViewer() {
  if (current_ == nullptr) {
    return;
  }
  ImageViewCtrl* viewer = current_;
  current_ = nullptr;
  std::erase_if(viewers_, [viewer](const auto& owned) { return owned.get() == viewer; });
}

void ImageViewManager::RemoveViewer(ImageViewCtrl* viewer) {
  if (viewer == current_) {
    current_ = nullptr;
  }
  const auto it = std::find_if(viewers_.begin(), viewers_.end(),
                               [viewer](const auto& owned) { return owned.get() == viewer; });
  if (it == viewers_.end()) {
    return;
  }
  viewer->hide();
  // Qt frees it once the event that asked for it is over.
  it->release()->deleteLater();
  viewers_.erase(it);
}

}  // namespace jwtalk
