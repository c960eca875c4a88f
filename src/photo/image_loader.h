#pragma once

#include "base/async_list_processor.h"
#include "net/sigslot.h"
#include "photo/photo.h"
#include "photo/picture_decode.h"

#include <QImage>
#include <QSize>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {

// The loader of the photo store: request keys (pid "/" address) in, decoded pictures out.
using PictureLoader = jwbase::AsyncListProcessor<std::string, DecodedPicture>;

// The worker step of both loaders: fetches the key's address and decodes it; an empty picture
// when either fails. Touches nothing but its arguments. Worker thread.
void FetchPicture(const std::string& key, DecodedPicture& picture);

// The big pictures of the photos around the shown one, fetched on a loader of its own and kept
// (perhaps reduced) with the size they were delivered at. UI thread.
class ImageLoader {
 public:
  ImageLoader();

  // Requests the big pictures of `photos` (the last first); drops the entries of pids that are
  // no longer asked for, with their pending requests. Takes away from `photos` the photos that
  // already had an entry.
  void Load(std::vector<CachedPhoto>& photos);
  [[nodiscard]] bool IsLoaded(const std::string& pid) const;
  // The stored picture of `pid` and its delivered size, when loaded.
  [[nodiscard]] bool GetImage(const std::string& pid, QImage& picture, QSize& delivered) const;
  void Clear();
  [[nodiscard]] std::size_t entry_count() const { return entries_.size(); }

  // pid and the stored picture.
  sigslot::signal2<const std::string&, const QImage&> SignalLoaded;

 private:
  struct Entry {
    QImage picture;
    std::string pid;
    std::string key;  // its request, while that may still be pending
    QSize delivered{0, 0};
    bool loaded = false;
  };

  void OnLoaded(const std::string& key, const DecodedPicture& picture);
  [[nodiscard]] Entry* FindEntry(const std::string& pid) const;

  std::list<std::unique_ptr<Entry>> entries_;  // in the order they were requested
  PictureLoader loader_;  // declared last: it stops before the entries its results reach go
};

}  // namespace jwtalk
