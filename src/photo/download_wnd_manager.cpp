/*
 * Keeps the album download windows in a map by story key and makes sure that a story gets one
 * window at a time. DownloadAlbum and DownloadPhotos both go through Start, which brings an
 * existing window up or has Open make the folder and window, attaches a downloader and sets it
 * going. A window that closes itself reports back to OnWindowClosed, and erasing its entry frees
 * it together with its downloader. Init has to supply the pool before anything can start.
 */
#include "photo/download_wnd_manager.h"

#include "appdata/translation_catalogue.h"
#include "base/photo_downloader.h"
#include "ctrls/prompt.h"
#include "photo/album_folder.h"
#include "photo/download_progress_wnd.h"
#include "social/feed.h"

#include <QString>

namespace jwtalk {
namespace {

// This test decides both whether a story can be downloaded and whose name the folder gets:
// ownername for these two kinds, actorname for the photo stories below.
bool IsSharedAlbum(int stype) { return stype == 103 || stype == 104; }
bool IsPhotoStory(int stype) { return (stype >= 701 && stype <= 704) || stype == 709; }

// show() alone would leave a minimised window minimised, so it is restored first.
void BringUp(DownloadProgressWnd& window) {
  if (window.isMinimized()) {
    window.showNormal();
  }
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace

DownloadWndManager& DownloadWndManager::Instance() {
  // Never destroyed: the Client closes the windows before the application goes.
  static auto* manager = new DownloadWndManager;
  return *manager;
}

DownloadWndManager::DownloadWndManager() = default;
// The windows must go here in the body. Members are destroyed in reverse order, so list_source_
// would otherwise be gone before the downloaders that point to it.
DownloadWndManager::~DownloadWndManager() { CloseAll(); }

void DownloadWndManager::Init(std::shared_ptr<jwbase::ThreadPool> pool) { pool_ = std::move(pool); }

// Owner 12 with object 345 gives "12_345"; the separator keeps 1 and 23 apart from 12 and 3. Start
// takes the empty string as a refusal.
std::string DownloadWndManager::MakeKey(const Feed& story) {
  if (!IsSharedAlbum(story.stype) && !IsPhotoStory(story.stype)) {
    return {};
  }
  return std::to_string(story.ownerid) + "_" + std::to_string(story.objid);
}

DownloadProgressWnd* DownloadWndManager::Open(const Feed& story,
                                              const std::filesystem::path& folder,
                                              const QImage& cover, int total, bool topmost) {
  const std::string& name = IsSharedAlbum(story.stype) ? story.ownername : story.actorname;
  const auto album_folder = MakeAlbumFolder(name, folder);
  if (!album_folder) {
    ctrls::ShowPromptOKText(
        nullptr,
        QString::fromStdString(appdata::Translate("The album folder could not be created")));
    return nullptr;
  }
  auto window = std::make_unique<DownloadProgressWnd>(total, story.title, *album_folder, cover);
  window->WhenClosed = [this](DownloadProgressWnd* closed) { OnWindowClosed(closed); };
  // The flag is set before the first show, because Qt hides a visible window whose flags change.
  if (topmost) {
    window->setWindowFlag(Qt::WindowStaysOnTopHint);
  }
  DownloadProgressWnd* shown = window.get();
  // Assigning would destroy a window already held under this key, so Start calls Open only after
  // finding none.
  windows_[MakeKey(story)] = std::move(window);
  shown->show();
  return shown;
}

DownloadProgressWnd* DownloadWndManager::Start(
    const Feed& story, const std::filesystem::path& folder, const QImage& cover, int total,
    bool topmost,
    const std::function<void(jwbase::PhotoDownloader&, DownloadProgressWnd&)>& start) {
  const std::string key = MakeKey(story);
  if (key.empty() || !pool_) {  // no pool before the first log-in: nothing could download
    return nullptr;
  }
  DownloadProgressWnd* window = nullptr;
  // For a story that already has a window, even a finished one, the other arguments are ignored
  // and `start` is not called.
  if (const auto it = windows_.find(key); it != windows_.end()) {
    window = it->second.get();
  } else {
    window = Open(story, folder, cover, total, topmost);
    if (window == nullptr) {
      return nullptr;
    }
    auto downloader = std::make_unique<jwbase::PhotoDownloader>(pool_, &list_source_);
    jwbase::PhotoDownloader& started = *downloader;
    window->AttachDownloader(std::move(downloader));
    // The reference is still good after the move, which handed over the pointer and not the
    // object. Starting comes last, when the window is already listening.
    start(started, *window);
  }
  BringUp(*window);
  return window;
}

bool DownloadWndManager::DownloadAlbum(const Feed& story, const std::filesystem::path& folder,
                                       const QImage& cover) {
  // The total is 0 because the number of photos is known only once the album's list has arrived.
  return Start(story, folder, cover, 0, false,
               [&](jwbase::PhotoDownloader& downloader, DownloadProgressWnd& window) {
                 downloader.LoadAlbum(story.aid, window.folder());
               }) != nullptr;
}

bool DownloadWndManager::DownloadPhotos(const std::vector<std::string>& urls, const Feed& story,
                                        const std::filesystem::path& folder, const QImage& cover,
                                        std::function<void()> when_open_folder) {
  return Start(story, folder, cover, static_cast<int>(urls.size()), true,
               [&](jwbase::PhotoDownloader& downloader, DownloadProgressWnd& window) {
                 // Capturing by reference works because Start calls this lambda before it returns,
                 // or not at all.
                 window.WhenOpenFolder = std::move(when_open_folder);
                 downloader.DownloadUrls(urls, window.folder());
                 if (urls.empty()) {
                   window.OnListReady(0, 0);  // nothing to download is a failed list
                 }
               }) != nullptr;
}

DownloadProgressWnd* DownloadWndManager::FindWindow(const Feed& story) const {
  const auto it = windows_.find(MakeKey(story));
  return it == windows_.end() ? nullptr : it->second.get();
}

bool DownloadWndManager::Activate(const Feed& story, bool topmost) {
  DownloadProgressWnd* window = FindWindow(story);
  if (window == nullptr) {
    return false;
  }
  // Changing the flag hides the window, so it is done only on a real change, and BringUp shows it
  // again.
  if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != topmost) {
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
  }
  BringUp(*window);
  return true;
}

bool DownloadWndManager::HasDownloads() const {
  for (const auto& [key, window] : windows_) {
    // Failed and stopped windows count too for as long as they are open.
    if (window->state() != DownloadProgressWnd::kFinished) {
      return true;
    }
  }
  return false;
}

void DownloadWndManager::CloseAll() { windows_.clear(); }

// Searches by address, since the window does not know its key. The loop ends at the erase, which
// invalidates the iterator; an unknown window changes nothing.
void DownloadWndManager::OnWindowClosed(DownloadProgressWnd* window) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->second.get() == window) {
      windows_.erase(it);
      return;
    }
  }
}

}  // namespace jwtalk
