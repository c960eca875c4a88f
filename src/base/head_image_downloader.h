#pragma once

#include "base/cache_manager.h"
#include "base/image_entry.h"
#include "base/picture_requests.h"
#include "net/jid.h"
#include "net/sigslot.h"

#include <string>
#include <unordered_map>

namespace jwbase {

class HeadImageDirectory;
class HttpKeeper;

// The head pictures of contacts and other users at one size: a delayed cache of ImageEntry by
// bare jid that fetches a missing picture from the contact's picture address, scales it to a
// square and raises the entry's WhenChanged. GUI thread only; the picture is decoded and scaled
// on a worker (PictureRequests).
class CachedHeadDownloader : public sigslot::has_slots<>,
                             public CacheManagerDelayDelete<std::string, ImageEntry> {
 public:
  static constexpr int kDelayMs = 1000;
  static constexpr char kDefaultGroup[] = "我的好友";

  // `directory` must outlive the downloader.
  CachedHeadDownloader(HeadImageDirectory& directory, int size);
  ~CachedHeadDownloader() override;

  // The entry of `key` (a bare jid) with one reference; starts the download it lacks.
  [[nodiscard]] CacheRef<ImageEntry> Get(const std::string& key);
  // The same for a jid with or without resource: the entry of its bare jid.
  [[nodiscard]] CacheRef<ImageEntry> GetByJid(const net::Jid& jid);
  // Whether the downloader holds an entry for the jid's bare form already.
  [[nodiscard]] bool HasJid(const net::Jid& jid) const { return Find(jid.BareJid().Str()) != nullptr; }

  // Fetches the picture of `key` unless the same address is already coming.
  void StartDownload(const std::string& key);

  void OnContactChanged(const std::string& bare_jid, int change);

  void UseKeeperForTesting(HttpKeeper* keeper) { keeper_ = keeper; }

 private:
  void OnCacheRemove(const std::string& key);
  void OnPicture(const std::string& key, const std::string& url, const QImage& picture);

  HeadImageDirectory& directory_;
  std::unordered_map<std::string, std::string> source_urls_;
  HttpKeeper* keeper_ = nullptr;
  PictureRequests running_;  // last: detached and cancelled before the rest goes
};

}  // namespace jwbase
