/*
 * Serves cached contact pictures and fetches those still missing. Get completes the contact's
 * picture address from the social network's record and starts a transfer; the finished picture
 * comes back through OnPicture, which fills the entry and raises its signal. A change of address
 * starts another transfer, and removal of an entry cancels its own.
 */
#include "base/head_image_downloader.h"

#include "base/head_image_directory.h"
#include "base/image_routines.h"

#include <QImage>

#include <charconv>
#include <optional>

namespace jwbase {
namespace {

// The user id of a jid: its node as a decimal number.
std::optional<std::int64_t> UidOfJid(const std::string& jid) {
  // "123@host" gives 123; "12a@host" gives nothing, because the parse has to stop exactly at the
  // "@". A number too large for 64 bits also gives nothing.
  const auto at = jid.find('@');
  if (at == std::string::npos || at == 0) {
    return std::nullopt;
  }
  std::int64_t uid = 0;
  const auto [end, ec] = std::from_chars(jid.data(), jid.data() + at, uid);
  if (ec != std::errc() || end != jid.data() + at) {
    return std::nullopt;
  }
  return uid;
}

}  // namespace

CachedHeadDownloader::CachedHeadDownloader(HeadImageDirectory& directory, int size)
    : CacheManagerDelayDelete(kDelayMs),
      directory_(directory),
      running_(
          nullptr,  // an answer that is no picture leaves the entry as it is, without a signal
          [size](const std::string& /*url*/, const std::string& body) {
            const QImage picture = QImage::fromData(reinterpret_cast<const uchar*>(body.data()),
                                                    static_cast<int>(body.size()));
            // A null picture is passed on unscaled, so that OnPicture can recognise the failure.
            return picture.isNull() ? picture : MakeSquareImage(picture, size);
          },
          [this](const std::string& key, const std::string& url, const QImage& picture) {
            OnPicture(key, url, picture);
          }) {
  WhenRemove = [this](const std::string& key) { OnCacheRemove(key); };
  directory_.SignalContactChanged.connect(this, &CachedHeadDownloader::OnContactChanged);
}

CachedHeadDownloader::~CachedHeadDownloader() {
  disconnect_all();  // running_, a member, detaches and cancels the transfers after this
  // Drops the hook, which captures `this`, so that entries removed from here on no longer reach
  // OnCacheRemove.
  WhenRemove = nullptr;
}

CacheRef<ImageEntry> CachedHeadDownloader::Get(const std::string& key) {
  CacheRef<ImageEntry> entry = CacheManagerDelayDelete::Get(key);
  std::optional<std::string> photo = directory_.ContactPhoto(key);
  const auto uid = UidOfJid(key);
  if (!photo) {
    const auto user = uid ? directory_.LookupUser(*uid) : std::nullopt;
    if (!user) {
      return entry;
    }
    directory_.AddContact(key, *user, kDefaultGroup);
  } else if (photo->empty() && uid) {
    if (const auto user = directory_.LookupUser(*uid); user && !user->head_url.empty()) {
      directory_.SetContactPhoto(key, user->head_url);
    }
  }
  // Asked again because the branch above may just have added the contact.
  if (directory_.ContactPhoto(key)) {
    directory_.RefreshVCardIfStale(key);
    if (entry->image.isNull()) {
      StartDownload(key);
    }
  }
  return entry;
}

CacheRef<ImageEntry> CachedHeadDownloader::GetByJid(const net::Jid& jid) {
  return Get(jid.BareJid().Str());
}

void CachedHeadDownloader::StartDownload(const std::string& key) {
  const std::optional<std::string> url = directory_.ContactPhoto(key);
  if (!url || url->empty()) {
    return;
  }
  if (const std::string* running = running_.RunningUrl(key);
      running != nullptr && *running == *url) {
    return;  // already coming
  }
  running_.Start(key, *url, keeper_);  // the disk cache stays in use
}

void CachedHeadDownloader::OnPicture(const std::string& key, const std::string& url,
                                     const QImage& picture) {
  if (picture.isNull()) {
    return;  // the entry keeps what it has; no signal
  }
  // The entry may have been removed while the picture was on its way.
  auto* entry = Find(key);
  if (entry == nullptr) {
    return;
  }
  // Recorded before the signal, and only for a picture that arrived, so a failed address still
  // counts as new in OnContactChanged.
  source_urls_[key] = url;
  ImageEntry& value = *entry->value();
  value.image = picture;
  value.WhenChanged();
}

void CachedHeadDownloader::OnContactChanged(const std::string& bare_jid, int change) {
  if (bare_jid.empty() || change != 2) {
    return;
  }
  const std::optional<std::string> photo = directory_.ContactPhoto(bare_jid);
  if (!photo || photo->empty() || Find(bare_jid) == nullptr) {
    return;
  }
  const auto source = source_urls_.find(bare_jid);
  // Compares with the address the held picture came from; a change that leaves it alone, such as a
  // new name, causes no transfer.
  if (source == source_urls_.end() || source->second != *photo) {
    StartDownload(bare_jid);
  }
}

void CachedHeadDownloader::OnCacheRemove(const std::string& key) {
  // Keeps the map limited to keys that are still cached.
  source_urls_.erase(key);
  running_.Cancel(key);
}

}  // namespace jwbase
