#pragma once

#include "net/sigslot.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jwbase {

class ThreadMailbox;

class ThreadPool;

// One photo of an album as the service lists it, through REST or FQL.
struct PhotoStruct {
  int error = 0;  // 0 for a valid record
  std::string error_msg;
  std::string pid;
  std::string aid;
  int uid = 0;
  std::string src_small;
  std::string src;
  std::string src_big;  // the large picture: the one downloaded
  std::string caption;
  std::string time;
  int view_count = 0;
  int comment_count = 0;
};

// Fetches an album's photo list; the social-network layer implements it with an FQL request.
// `done` runs on the GUI thread with the response text, or nullopt when the request failed;
// it must not run once the returned handle is destroyed.
class PhotoListSource {
 public:
  class Handle {
   public:
    virtual ~Handle() = default;
  };
  virtual ~PhotoListSource() = default;
  [[nodiscard]] virtual std::unique_ptr<Handle> Load(
      const std::string& fql_query, std::function<void(std::optional<std::string>)> done) = 0;
};

// Downloads every photo of an album into a folder on a thread pool, counting successes and
// failures for its owner, the album download window. GUI thread unless stated.
class PhotoDownloader : public sigslot::has_slots<> {
 public:
  static constexpr int kReadLimitMs = 120000;
  static constexpr std::size_t kMaxPhotoBytes = 32u << 20;

  // `list_source` may be null when only DownloadUrls is used; it must outlive this object.
  PhotoDownloader(std::shared_ptr<ThreadPool> pool, PhotoListSource* list_source);
  ~PhotoDownloader() override;
  PhotoDownloader(const PhotoDownloader&) = delete;
  PhotoDownloader& operator=(const PhotoDownloader&) = delete;

  std::function<void()> WhenDownloadStart;
  // Each photo in turn; one whose address has no safe picture name counts as failed.
  std::function<void(bool ok)> WhenPhotoDone;
  // The number of photos to download once the list is known; 0 when it could not be had.
  std::function<void(int count)> WhenCount;

  void LoadAlbum(const std::string& album_id, const std::filesystem::path& folder);
  void DownloadUrls(std::vector<std::string> urls, const std::filesystem::path& folder);
  void OnPhotos(int code, const std::vector<PhotoStruct>& photos);
  void OnPhotoListLoaded(const std::optional<std::string>& response);
  void Cancel();

  [[nodiscard]] int ok_count() const { return ok_count_; }
  [[nodiscard]] int failed_count() const { return failed_count_; }
  [[nodiscard]] bool cancelled() const { return cancelled_; }
  [[nodiscard]] int photo_count() const { return static_cast<int>(urls_.size()); }

  // The query text of an album's photo list; nullopt for an id that is not an album id (digits
  // and "_"), which must not reach the query.
  [[nodiscard]] static std::optional<std::string> AlbumQuery(const std::string& album_id);
  // The file name of the photo at 1-based `index`: three digits at least and the picture
  // extension of the URL's file name; nullopt when it has no safe picture extension.
  [[nodiscard]] static std::optional<std::string> PhotoFileName(const std::string& url, int index);

 private:
  struct Alive;

  void StartDownloads();
  void OnPhotoDone(bool ok);
  void PostToGui(std::function<void()> call);

  std::shared_ptr<ThreadPool> pool_;
  PhotoListSource* list_source_;
  std::unique_ptr<PhotoListSource::Handle> loader_;
  std::vector<std::string> urls_;
  std::filesystem::path folder_;
  int ok_count_ = 0;
  int failed_count_ = 0;
  bool cancelled_ = false;
  std::unique_ptr<ThreadMailbox> delivery_;  // posted calls target it; gone with this object
  std::shared_ptr<Alive> alive_;             // shared with the tasks, cleared by Cancel
};

}  // namespace jwbase
