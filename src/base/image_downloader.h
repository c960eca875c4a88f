#pragma once

#include "base/cache_manager.h"
#include "base/image_entry.h"
#include "base/picture_requests.h"

#include <string>

namespace jwbase {

class HttpKeeper;

// The process's cache of pictures by URL or local path: a caller receives the entry at once;
// a missing picture is fetched (or loaded from the file) and the entry's signals tell the
// holders. GUI thread only; a fetched picture is decoded on a worker (PictureRequests).
class CachedImageDownloader : public CacheManagerDelayDelete<std::string, ImageEntry> {
 public:
  static constexpr int kDelayMs = 1000;
  static constexpr char kStatId[] = "100210";
  static constexpr int kStatLimitMs = 5000;

  CachedImageDownloader();
  ~CachedImageDownloader() override;

  // The entry of `url` with one reference; starts the download it lacks.
  [[nodiscard]] CacheRef<ImageEntry> Get(const std::string& url);
  // The entry of a local file, loaded at once when it has no picture yet.
  [[nodiscard]] CacheRef<ImageEntry> GetLocal(const std::string& path);

  // Fetches `url` unless a fetch of it runs. An address that is no http or https address with
  // a host is refused and logged, and its entry fails.
  void StartDownload(const std::string& url);
  void LoadLocal(const std::string& path);

  void UseKeeperForTesting(HttpKeeper* keeper) { keeper_ = keeper; }

 private:
  void OnAnswer(const std::string& url, int status, const std::string& cookie);
  void OnPicture(const std::string& url, const QImage& picture);

  HttpKeeper* keeper_ = nullptr;
  PictureRequests running_;  // last: detached and cancelled before the rest goes
};

// The one instance, made on first use.
[[nodiscard]] CachedImageDownloader& GetCachedImageDownloader();

// Decodes a downloaded picture; icons (a URL holding ".ico") as the icon format. Any thread.
[[nodiscard]] QImage DecodeDownloadedImage(const std::string& url, const std::string& bytes);

}  // namespace jwbase
