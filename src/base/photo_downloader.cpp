/*
 * Turns an album id, a photo list or plain URLs into numbered picture files in one folder. All the
 * ways in fill urls_ and meet in StartDownloads, which queues one pool task per acceptable URL.
 * Workers touch no member of the downloader; they report through the shared Alive record, and
 * OnPhotoDone counts the results on the mailbox's thread. Cancel closes that record for good, so
 * an object that was cancelled cannot deliver further downloads.
 */
#include "base/photo_downloader.h"

#include "base/ascii_text.h"
#include "base/http_req.h"
#include "base/thread_mailbox.h"
#include "base/thread_pool.h"
#include "base/url_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <system_error>

namespace jwbase {

// The tasks' view of their downloader: while `alive`, results may be posted to `delivery`.
struct PhotoDownloader::Alive {
  std::mutex lock;
  bool alive = true;                  // guarded by lock
  ThreadMailbox* delivery = nullptr;  // guarded by lock
};

namespace {

constexpr std::array<const char*, 6> kPictureExtensions = {"jpg", "jpeg", "png",
                                                           "gif", "bmp",  "webp"};

// Fetches the whole body into memory first and opens the file only once status and completeness
// are settled, so a refused or broken transfer creates no file.
bool DownloadToFile(const std::string& url, const std::filesystem::path& path) {
  HttpReq req;
  req.SetVerb("GET");
  req.SetUrl(url.c_str());
  req.SetHeader("Keep-Alive", "300");
  req.SetHeader("Connection", "keep-alive");
  req.SetHeader("Content-Type", "application/x-www-form-urlencoded");
  req.read_limit = PhotoDownloader::kReadLimitMs;
  req.max_response_bytes = PhotoDownloader::kMaxPhotoBytes;
  req.Perform();
  // A body cut short must not be saved as a photo: either the Content-Length was met, or
  // the transfer ended cleanly without one.
  const bool complete = req.ReadResponse() || req.GetError() == 0;
  if (req.GetStatus() != 200 || !complete) {
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(req.GetBody().data(), static_cast<std::streamsize>(req.GetBody().size()));
  return static_cast<bool>(out);
}

}  // namespace

PhotoDownloader::PhotoDownloader(std::shared_ptr<ThreadPool> pool, PhotoListSource* list_source)
    : pool_(std::move(pool)),
      list_source_(list_source),
      delivery_(std::make_unique<ThreadMailbox>()),
      alive_(std::make_shared<Alive>()) {
  alive_->delivery = delivery_.get();
}

PhotoDownloader::~PhotoDownloader() { Cancel(); }

// The id is pasted between quotes in the query, so only digits and underscores pass: "12_34" is
// accepted, while an empty id or one with a quote or space gives no query.
std::optional<std::string> PhotoDownloader::AlbumQuery(const std::string& album_id) {
  const bool valid = !album_id.empty() && std::all_of(album_id.begin(), album_id.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '_';
  });
  if (!valid) {
    return std::nullopt;
  }
  return "SELECT pid, src_small, src, src_big, caption FROM photo WHERE aid=\"" + album_id + "\"";
}

// The name comes from the position and not from the URL, so two photos both called "a.jpg" do not
// overwrite each other. Index 7 with "a.JPG" gives "007.JPG": the case is ignored for the
// comparison but kept in the name. From 1000 on the number simply grows wider.
std::optional<std::string> PhotoDownloader::PhotoFileName(const std::string& url, int index) {
  const std::string name = FileNameFromUrl(url);
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) {
    return std::nullopt;
  }
  const std::string extension = name.substr(dot + 1);
  const bool known = std::any_of(kPictureExtensions.begin(), kPictureExtensions.end(),
                                 [&](const char* known) { return LowerAscii(extension) == known; });
  if (!known) {
    return std::nullopt;  // never path characters or odd types from a peer's address
  }
  char number[16];
  std::snprintf(number, sizeof(number), "%03d", index);
  return std::string(number) + "." + extension;
}

void PhotoDownloader::LoadAlbum(const std::string& album_id, const std::filesystem::path& folder) {
  // Stored before the list is requested, because the downloads started from the answer build their
  // paths from it.
  folder_ = folder;
  const auto query = AlbumQuery(album_id);
  if (list_source_ == nullptr || !query) {
    OnPhotoListLoaded(std::nullopt);  // nothing is sent: the list cannot be had
    return;
  }
  loader_ = list_source_->Load(*query, [this](std::optional<std::string> response) {
    OnPhotoListLoaded(response);
  });
}

void PhotoDownloader::DownloadUrls(std::vector<std::string> urls,
                                   const std::filesystem::path& folder) {
  urls_ = std::move(urls);
  folder_ = folder;
  if (!urls_.empty()) {
    StartDownloads();
  }
}

void PhotoDownloader::OnPhotos(int /*code*/, const std::vector<PhotoStruct>& photos) {
  bool valid = true;
  for (const auto& photo : photos) {
    // One entry with an error keeps the whole list from being downloaded.
    if (photo.error != 0) {
      valid = false;
      break;
    }
    urls_.push_back(photo.src_big);
  }
  if (valid && !urls_.empty()) {
    StartDownloads();
  }
  const int count = static_cast<int>(urls_.size());
  PostToGui([this, count] {
    if (WhenCount) {
      WhenCount(count);
    }
  });
}

void PhotoDownloader::OnPhotoListLoaded(const std::optional<std::string>& response) {
  const auto finish = [this] { loader_.reset(); };
  // The window waits for a count: a list that cannot be had is reported as none.
  const auto fail = [this, &finish] {
    PostToGui([this] {
      if (WhenCount) {
        WhenCount(0);
      }
    });
    finish();
  };
  if (!response) {
    fail();
    return;
  }
  QJsonParseError error{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(*response), &error);
  // Only a JSON object counts as a list. An object whose "data" is absent or not an array passes,
  // yields no rows and reports a count of 0.
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    fail();
    return;
  }
  for (const auto& element : document.object().value("data").toArray()) {
    const QJsonObject item = element.toObject();
    PhotoStruct photo;
    // Going through QVariant accepts a pid sent as a number or as a string; toString() on the JSON
    // value alone would turn a number into an empty text.
    photo.pid = item.value("pid").toVariant().toString().toStdString();
    photo.src_small = item.value("src_small").toString().toStdString();
    photo.src = item.value("src").toString().toStdString();
    photo.src_big = item.value("src_big").toString().toStdString();
    photo.caption = item.value("caption").toString().toStdString();
    // Rows without "src_big" still add an empty entry, so the reported count covers every row.
    urls_.push_back(photo.src_big);
  }
  if (!urls_.empty()) {
    // The start notice is posted in here, ahead of the count below, and so are the failures of
    // unusable URLs. Handlers must accept WhenPhotoDone before WhenCount.
    StartDownloads();
  }
  const int count = static_cast<int>(urls_.size());
  PostToGui([this, count] {
    if (WhenCount) {
      WhenCount(count);
    }
  });
  finish();
}

void PhotoDownloader::StartDownloads() {
  PostToGui([this] {
    if (WhenDownloadStart) {
      WhenDownloadStart();
    }
  });
  for (std::size_t i = 0; i < urls_.size(); ++i) {
    // Numbers start at 1 and follow the position in urls_, so a skipped URL leaves a gap: if the
    // second is refused, the files are 001 and 003.
    const auto name = PhotoFileName(urls_[i], static_cast<int>(i + 1));
    if (!name) {
      // Never fetched, but counted: the window ends only when every photo is accounted for.
      PostToGui([this] { OnPhotoDone(false); });
      continue;
    }
    pool_->Post(
        [url = urls_[i], path = folder_ / *name, alive = alive_, this] {
          // Pool worker thread: touches only its own request and file until it reports.
          const bool ok = DownloadToFile(url, path);
          // Held over both the test and the post, so Cancel cannot withdraw the mailbox in
          // between.
          std::lock_guard guard(alive->lock);
          if (alive->alive) {
            alive->delivery->Post([this, ok] { OnPhotoDone(ok); });
          } else {
            std::error_code ec;
            // Nobody waits for the photo any more, so its file is removed; the error code keeps a
            // missing file from throwing.
            std::filesystem::remove(path, ec);
          }
        },
        /*front=*/false, this);
  }
}

void PhotoDownloader::OnPhotoDone(bool ok) {
  // Both counters change only here, on the mailbox's thread, so they need no lock.
  ++(ok ? ok_count_ : failed_count_);
  if (WhenPhotoDone) {
    WhenPhotoDone(ok);
  }
}

void PhotoDownloader::PostToGui(std::function<void()> call) { delivery_->Post(std::move(call)); }

void PhotoDownloader::Cancel() {
  {
    // Comes before the queue is emptied, so a task that is already running finds the record closed
    // when it ends. Cancel does not wait for such a download; it waits at most for a worker that
    // holds the lock. The destructor calls this again after an explicit Cancel, which then changes
    // nothing more.
    std::lock_guard guard(alive_->lock);
    alive_->alive = false;
    alive_->delivery = nullptr;
  }
  if (pool_) {
    pool_->RemoveTasks(this);
  }
  loader_.reset();
  cancelled_ = true;
}

}  // namespace jwbase
