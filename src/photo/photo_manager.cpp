/*
 * Loads an album's photo records into the cache and the list, and gives finished thumbnails to
 * their photos. LoadAlbum starts a query whose reply goes to OnAlbumQueryDone; that fills the list
 * and signals. Thumbnails come separately through the loader's WhenDone and are matched to photos
 * by the pid in their key.
 */
#include "photo/photo_manager.h"

#include "base/photo_downloader.h"
#include "photo/photo_client.h"
#include "skin/data_loader.h"
#include "social/async_fb_http_req.h"
#include "social/graph_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>
#include <vector>

namespace jwtalk {
namespace {

// Going through QVariant accepts a number as well as a string; a missing field gives empty text.
std::string Text(const QJsonObject& item, const char* name) {
  return item.value(QLatin1String(name)).toVariant().toString().toStdString();
}

}  // namespace

std::unique_ptr<kerv::AsynPhotoLoader> StartAlbumQuery(
    std::string query, std::function<void(const std::string& response)> done) {
  auto request = std::make_unique<kerv::AsynPhotoLoader>(kerv::FqlUrlForQuery(query));
  // The handler is stored in the request itself, so it takes a plain pointer; the caller owns the
  // request and must keep it while the query runs.
  kerv::AsynPhotoLoader* started = request.get();
  request->WhenDone = [started, done = std::move(done)] {
    // Copies: `done` may free the request, and this handler with it.
    const std::string response = started->GetResponse();
    const auto deliver = done;
    deliver(response);
  };
  request->Start();
  return request;
}

PhotoManager::PhotoManager(PhotoClient* client) : client_(client) {
  RaiseDecodeLimit();
  thumbnails_.WhenProcess = FetchPicture;
  thumbnails_.WhenDone = [this](const std::string& key, const DecodedPicture& picture) {
    OnThumbnailLoaded(key, picture);
  };
}

PhotoManager::~PhotoManager() = default;

void PhotoManager::LoadAlbum(const std::string& aid) {
  idle_ = false;
  aid_ = aid;
  query_.reset();  // a query still running would fill the list with another album
  auto query = jwbase::PhotoDownloader::AlbumQuery(aid);
  if (!query) {
    // Without a query the empty reply takes the usual way out: idle_ is set again, and the list
    // and SignalAlbumLoaded are left alone.
    OnAlbumQueryDone({});
    return;
  }
  query_ =
      StartAlbumQuery(*query, [this](const std::string& response) { OnAlbumQueryDone(response); });
}

void PhotoManager::OnAlbumQueryDone(const std::string& response) {
  query_.reset();  // the request lets its owner free it in its completion
  idle_ = true;
  QJsonParseError error{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromStdString(response), &error);
  // CheckApiError stands first so that it sees every reply, even one that is not JSON.
  if (client_->CheckApiError(response) || error.error != QJsonParseError::NoError ||
      !document.isObject()) {
    return;
  }
  std::vector<CachedPhoto> photos;
  for (const auto& element : document.object().value(QLatin1String("data")).toArray()) {
    const QJsonObject item = element.toObject();
    jwbase::PhotoStruct record;
    record.pid = Text(item, "pid");
    record.aid = aid_;
    record.src_small = Text(item, "src_small");
    record.src = Text(item, "src");
    record.src_big = Text(item, "src_big");
    record.caption = Text(item, "caption");
    // A pid already in the cache gives the same Photo, so its picture and rotation survive and
    // only the record is replaced.
    CachedPhoto photo = cache_.Get(record.pid);
    photo->Update(record);
    photos.push_back(std::move(photo));
  }
  // The photos go behind those already listed, before the signal, so its listeners find them
  // there. A reply without "data" adds none but still signals.
  list_.Append(photos);
  SignalAlbumLoaded();
}

void PhotoManager::OnThumbnailLoaded(const std::string& key, const DecodedPicture& picture) {
  // Find is used because Get would make a new Photo for a pid that nobody shows.
  auto* entry = cache_.Find(PidOfKey(key));
  if (entry == nullptr) {
    return;  // nothing holds the photo any more
  }
  QImage image = picture.image;
  if (image.isNull()) {
    image = jwbase::GetSkinImage("imagethumb_default").image;  // read here, not by the worker
  }
  // With no default picture either, the photo keeps what it had and does not signal.
  if (!image.isNull()) {
    entry->value()->SetImage(image);
  }
}

}  // namespace jwtalk
