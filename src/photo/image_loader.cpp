/*
 * Keeps the decoded big pictures of a small, changing set of photos, one entry per pid. Load
 * queues the requests and matches the entries to the new set; the worker runs FetchPicture, and
 * OnLoaded finds the entry by the pid inside the key, fills it and signals.
 */
#include "photo/image_loader.h"

#include "base/photo_downloader.h"
#include "skin/data_loader.h"
#include "social/graph_request.h"

#include <algorithm>

namespace jwtalk {

void FetchPicture(const std::string& key, DecodedPicture& picture) {
  picture =
      DecodePicture(kerv::HttpGetBody(UrlOfKey(key), jwbase::PhotoDownloader::kMaxPhotoBytes));
}

ImageLoader::ImageLoader() {
  loader_.WhenProcess = FetchPicture;
  loader_.WhenDone = [this](const std::string& key, const DecodedPicture& picture) {
    OnLoaded(key, picture);
  };
}

void ImageLoader::Load(std::vector<CachedPhoto>& photos) {
  std::vector<std::string> keys;
  keys.reserve(photos.size());
  // Walks backwards: in the order GetNeighbours gives, the current photo is last and so is
  // requested first.
  for (auto it = photos.rbegin(); it != photos.rend(); ++it) {
    keys.push_back((*it)->GetBigImageKey());
  }
  loader_.Process(keys);

  // With entries A and B and photos B and C, A is dropped, B stays and leaves `photos`, and C
  // remains there to get a new entry below.
  for (auto entry = entries_.begin(); entry != entries_.end();) {
    const auto asked = std::find_if(photos.begin(), photos.end(), [&](const CachedPhoto& photo) {
      return photo->GetPid() == (*entry)->pid;
    });
    if (asked != photos.end()) {
      photos.erase(asked);
      ++entry;
      continue;
    }
    loader_.Remove((*entry)->key);
    entry = entries_.erase(entry);
  }
  for (const auto& photo : photos) {
    auto entry = std::make_unique<Entry>();
    entry->pid = photo->GetPid();
    entry->key = photo->GetBigImageKey();
    entries_.push_back(std::move(entry));
  }
}

ImageLoader::Entry* ImageLoader::FindEntry(const std::string& pid) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const auto& entry) { return entry->pid == pid; });
  return it == entries_.end() ? nullptr : it->get();
}

bool ImageLoader::IsLoaded(const std::string& pid) const {
  const Entry* entry = FindEntry(pid);
  return entry != nullptr && entry->loaded;
}

bool ImageLoader::GetImage(const std::string& pid, QImage& picture, QSize& delivered) const {
  const Entry* entry = FindEntry(pid);
  if (entry == nullptr || !entry->loaded) {
    return false;
  }
  picture = entry->picture;
  delivered = entry->delivered;
  return true;
}

// Requests still running are not cancelled; OnLoaded drops their results for want of an entry.
void ImageLoader::Clear() { entries_.clear(); }

void ImageLoader::OnLoaded(const std::string& key, const DecodedPicture& picture) {
  const std::string pid = PidOfKey(key);
  Entry* entry = FindEntry(pid);
  if (entry == nullptr) {
    return;
  }
  // A failed fetch also counts as loaded, with the default picture standing in.
  if (picture.image.isNull()) {
    // The skin is read here, on the UI thread, never by the worker.
    entry->picture = jwbase::GetSkinImage("imageview_default").image;
    entry->delivered = entry->picture.size();
  } else {
    entry->picture = picture.image;
    entry->delivered = picture.delivered;
  }
  // Set before the signal, so a receiver can already call GetImage.
  entry->loaded = true;
  SignalLoaded(pid, entry->picture);
}

}  // namespace jwtalk
