/*
 * Keeps pictures in a cache and fills them in later, from the web or from a local file. Get hands
 * back the entry and starts a download if its image is null; the outcome comes back through
 * OnAnswer with the status and text, and through OnPicture with the decoded image. Both look the
 * entry up again by URL, as it may have been purged meanwhile, and then fire its signals. The URL
 * is also the key of the running transfer, so a purge can cancel it.
 */
#include "base/image_downloader.h"

#include "base/perf_monitor.h"
#include "base/url_text.h"
#include "net/logging.h"

#include <QImage>
#include <QtGlobal>

namespace jwbase {

namespace {

// An address from a story as one line of the log: without its query, which may carry a key,
// and with control bytes as "?".
std::string ForLog(const std::string& url) {
  std::string out = url.substr(0, url.find('?'));
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = '?';
    }
  }
  return out;
}

}  // namespace

// The test is case-sensitive and looks anywhere in the URL: "a.ico?v=2" is read as ICO, "A.ICO" is
// left to format detection. Undecodable bytes give a null image, which OnPicture treats as a
// failure.
QImage DecodeDownloadedImage(const std::string& url, const std::string& bytes) {
  const auto* data = reinterpret_cast<const uchar*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  if (url.find(".ico") != std::string::npos) {
    return QImage::fromData(data, size, "ICO");
  }
  return QImage::fromData(data, size);
}

CachedImageDownloader::CachedImageDownloader()
    : CacheManagerDelayDelete(kDelayMs),
      running_(
          [this](const std::string& /*key*/, const std::string& url, int status,
                 const std::string& cookie) { OnAnswer(url, status, cookie); },
          &DecodeDownloadedImage,
          [this](const std::string& /*key*/, const std::string& url, const QImage& picture) {
            OnPicture(url, picture);
          }) {
  // A purged entry's transfer is of no use any more.
  WhenRemove = [this](const std::string& url) { running_.Cancel(url); };
}

// Members are destroyed before the base class, so a later removal by the base must not reach
// running_ through this callback.
CachedImageDownloader::~CachedImageDownloader() { WhenRemove = nullptr; }

CacheRef<ImageEntry> CachedImageDownloader::Get(const std::string& url) {
  CacheRef<ImageEntry> entry = CacheManagerDelayDelete::Get(url);
  // A failed picture still has a null image, so the next Get tries again.
  if (entry->image.isNull()) {
    StartDownload(url);
  }
  return entry;
}

CacheRef<ImageEntry> CachedImageDownloader::GetLocal(const std::string& path) {
  CacheRef<ImageEntry> entry = CacheManagerDelayDelete::Get(path);
  // LoadLocal finishes inside this call, so a new caller has missed the signals and has to look at
  // the image itself.
  if (entry->image.isNull()) {
    LoadLocal(path);
  }
  return entry;
}

void CachedImageDownloader::StartDownload(const std::string& url) {
  if (running_.RunningUrl(url) != nullptr) {
    return;
  }
  if (!IsWebAddressWithHost(url)) {
    // Guessing a scheme would ask whatever host the first segment names.
    net::LogLine(net::LogSeverity::kWarning)
        << "picture address refused, no http or https address with a host: " << ForLog(url);
    if (auto* entry = Find(url)) {
      entry->value()->WhenFailed();
    }
    return;
  }
  if (PerformanceMonitor* monitor = GetPerformanceMonitor()) {
    monitor->StartTiming(url, kStatId, kStatLimitMs);
  }
  running_.Start(url, url, keeper_);
}

void CachedImageDownloader::LoadLocal(const std::string& path) {
  auto* entry = Find(path);
  if (entry == nullptr) {
    return;
  }
  ImageEntry& value = *entry->value();
  const QImage picture(QString::fromStdString(path));
  if (picture.isNull()) {
    value.WhenFailed();
    return;
  }
  value.image = picture;
  value.WhenChanged();
}

void CachedImageDownloader::OnAnswer(const std::string& url, int status,
                                     const std::string& cookie) {
  auto* entry = Find(url);
  if (entry == nullptr) {
    return;
  }
  ImageEntry& value = *entry->value();
  if (status != 200) {
    value.WhenFailed();
    qWarning("[Download Failed]%s", url.c_str());
    return;
  }
  value.text = cookie;
  value.WhenTextChanged();
  if (PerformanceMonitor* monitor = GetPerformanceMonitor()) {
    monitor->StopTiming(url);
  }
}

void CachedImageDownloader::OnPicture(const std::string& url, const QImage& picture) {
  auto* entry = Find(url);
  if (entry == nullptr) {
    return;
  }
  ImageEntry& value = *entry->value();
  if (picture.isNull()) {
    value.WhenFailed();
    return;
  }
  value.image = picture;
  value.WhenChanged();
}

CachedImageDownloader& GetCachedImageDownloader() {
  static CachedImageDownloader downloader;
  return downloader;
}

}  // namespace jwbase
