#pragma once

#include "base/cache_manager.h"
#include "base/photo_downloader.h"
#include "net/sigslot.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <string>
#include <vector>

namespace jwtalk {

// One photo of the photo store: its record, the picture the thumbnail loader delivered, its
// square thumbnail and the user's rotation. Lives in the PhotoCache while handles refer to it.
// UI thread only.
class Photo {
 public:
  explicit Photo(std::string pid = {});

  // Whenever the picture or the rotation changes.
  sigslot::signal0<> SignalChanged;

  [[nodiscard]] const std::string& GetPid() const { return record_.pid; }
  [[nodiscard]] QImage GetImage() const { return picture_; }
  // Sets the picture (cropped to the display aspect, when one is set) and signals.
  void SetImage(const QImage& picture);
  // The square thumbnail, cut from the framed content once and then kept; empty while there is
  // no picture.
  [[nodiscard]] QImage GetThumbnail();
  // The rectangle (right and bottom exclusive) of the pixels that are not white; empty for an
  // empty or all-white picture.
  [[nodiscard]] QRect GetContentBox() const;
  // Turns by `delta` tenths of a degree, the remainder of a signed division by 3600.
  void Rotate(int delta);
  [[nodiscard]] int angle() const { return angle_; }
  [[nodiscard]] QSize GetAspect() const { return aspect_; }
  // Takes the whole record when its pid is this photo's.
  void Update(const jwbase::PhotoStruct& record);
  [[nodiscard]] const jwbase::PhotoStruct& record() const { return record_; }

  [[nodiscard]] std::string GetThumbnailKey() const {
    return record_.pid + "/" + record_.src_small;
  }
  [[nodiscard]] std::string GetBigImageKey() const { return record_.pid + "/" + record_.src_big; }
  [[nodiscard]] std::string GetBigFileName() const;
  [[nodiscard]] std::string GetBigUrl() const { return record_.src_big; }
  [[nodiscard]] std::string GetCaption() const { return record_.caption; }

 private:
  void FitAspect();

  jwbase::PhotoStruct record_;
  int angle_ = 0;
  QSize aspect_{0, 0};
  QImage picture_;
  QImage thumbnail_;
};

using CachedPhoto = jwbase::CacheRef<Photo>;

// The photos by pid: one Photo per pid while anything holds it, deleted with its last handle.
class PhotoCache final : public jwbase::CacheManager<std::string, Photo> {
 protected:
  std::unique_ptr<Photo> CreateValue(const std::string& pid) override {
    return std::make_unique<Photo>(pid);
  }
};

// The request key of one download: pid, "/", address. The pid ends at the first "/".
[[nodiscard]] std::string PidOfKey(const std::string& key);
[[nodiscard]] std::string UrlOfKey(const std::string& key);

// The photos the viewer shows now, in order; a pid may be listed twice. UI thread only.
class PhotoList {
 public:
  sigslot::signal0<> SignalCleared;
  // True when the list has just become empty, false when it has just been filled.
  sigslot::signal1<bool> SignalEmptyChanged;
  sigslot::signal1<const std::vector<CachedPhoto>&> SignalPhotosAdded;

  void Clear();
  void Append(const std::vector<CachedPhoto>& photos);
  [[nodiscard]] const std::vector<CachedPhoto>& GetPhotos() const { return photos_; }
  [[nodiscard]] bool empty() const { return empty_; }

 private:
  void UpdateEmpty();

  std::vector<CachedPhoto> photos_;
  bool empty_ = true;
};

}  // namespace jwtalk
