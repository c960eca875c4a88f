#pragma once

#include "net/sigslot.h"
#include "photo/image_loader.h"
#include "photo/photo.h"

#include <functional>
#include <memory>
#include <string>

namespace kerv {
class AsynPhotoLoader;
}  // namespace kerv

namespace jwtalk {

class PhotoClient;

// Sends the FQL query and hands its answer to `done`, which may free the returned request.
[[nodiscard]] std::unique_ptr<kerv::AsynPhotoLoader> StartAlbumQuery(
    std::string query, std::function<void(const std::string& response)> done);

// The program's one store of photos for the viewer: the photos by pid, the list on view, the
// album query that fills it, and the loaders of thumbnails and big pictures, whose results come
// back as signals. Made by the Client on first use; lives until the process ends. UI thread.
class PhotoManager : public sigslot::has_slots<> {
 public:
  explicit PhotoManager(PhotoClient* client);
  ~PhotoManager() override;
  PhotoManager(const PhotoManager&) = delete;
  PhotoManager& operator=(const PhotoManager&) = delete;

  [[nodiscard]] PhotoList& GetPhotoList() { return list_; }
  [[nodiscard]] PictureLoader& GetThumbnailLoader() { return thumbnails_; }
  [[nodiscard]] ImageLoader& GetImageLoader() { return images_; }
  [[nodiscard]] PhotoCache& cache() { return cache_; }

  // False while an album query runs.
  [[nodiscard]] bool IsIdle() const { return idle_; }
  // Queries the photos of album `aid` and appends them to the list (SignalAlbumLoaded). A query
  // still running is abandoned: its answer is dropped. An id that is not an album id sends
  // nothing and fails at once.
  void LoadAlbum(const std::string& aid);
  // After an album query's photos were appended.
  sigslot::signal0<> SignalAlbumLoaded;

  // The end of the album query with its answer (empty after a failure).
  void OnAlbumQueryDone(const std::string& response);

 private:
  void OnThumbnailLoaded(const std::string& key, const DecodedPicture& picture);

  PhotoList list_;
  PhotoCache cache_;
  PictureLoader thumbnails_;
  ImageLoader images_;
  PhotoClient* client_;
  bool idle_ = true;
  std::unique_ptr<kerv::AsynPhotoLoader> query_;
  std::string aid_;
};

}  // namespace jwtalk
