#pragma once

#include "photo/fql_photo_list_source.h"

#include <QImage>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace jwbase {
class PhotoDownloader;
class ThreadPool;
}  // namespace jwbase

namespace jwtalk {

class DownloadProgressWnd;
class Feed;

// The keeper of the album download windows: one per album key, each with its downloader. One
// process-wide instance; the Client hands it the transfer pool at every log-in and closes the
// windows at log-out and exit. UI thread.
class DownloadWndManager {
 public:
  [[nodiscard]] static DownloadWndManager& Instance();

  // The pool later downloads run on (running ones keep theirs).
  void Init(std::shared_ptr<jwbase::ThreadPool> pool);
  // Downloads the album of a photo story into a new folder in `folder`, or brings its window
  // up; false for a story of another kind, before the first `Init`, and (after telling the
  // user) when no folder can be made.
  bool DownloadAlbum(const Feed& story, const std::filesystem::path& folder, const QImage& cover);
  // The same with the pictures' addresses at hand; `when_open_folder` runs before the window
  // opens the folder.
  bool DownloadPhotos(const std::vector<std::string>& urls, const Feed& story,
                      const std::filesystem::path& folder, const QImage& cover,
                      std::function<void()> when_open_folder);
  // Brings the story's window up (on top of others while `topmost`); false when there is none.
  bool Activate(const Feed& story, bool topmost);
  // The story's window, if any.
  [[nodiscard]] DownloadProgressWnd* FindWindow(const Feed& story) const;
  // True while a window has not finished.
  [[nodiscard]] bool HasDownloads() const;
  void CloseAll();
  void OnWindowClosed(DownloadProgressWnd* window);
  [[nodiscard]] std::size_t window_count() const { return windows_.size(); }

  // The album's key: owner id, "_", object id; empty for other kinds of story.
  [[nodiscard]] static std::string MakeKey(const Feed& story);

 private:
  DownloadWndManager();
  ~DownloadWndManager();

  // The story's window, brought up: made with its folder and downloader, which `start` sets
  // going, when there is none. Null for another kind of story, before the first `Init`, and
  // when no folder can be made.
  DownloadProgressWnd* Start(
      const Feed& story, const std::filesystem::path& folder, const QImage& cover, int total,
      bool topmost,
      const std::function<void(jwbase::PhotoDownloader&, DownloadProgressWnd&)>& start);
  // Makes the window and its folder; null (the user told) when the folder cannot be made.
  DownloadProgressWnd* Open(const Feed& story, const std::filesystem::path& folder,
                            const QImage& cover, int total, bool topmost);

  std::map<std::string, std::unique_ptr<DownloadProgressWnd>> windows_;
  std::shared_ptr<jwbase::ThreadPool> pool_;
  FqlPhotoListSource list_source_;  // outlives the downloaders, which the windows own
};

}  // namespace jwtalk
