/*
 * Drives one update of the stock skins as a chain of callbacks. Start checks the address, the
 * index reply queues the ids of new skins, and each package reply starts the next request until
 * the queue is empty. The packages are then checked and the database written on a worker thread,
 * which posts the result back to the UI thread. An unusable index ends the run early; a failed
 * package only leaves out its own skin.
 */
#include "skin/palette/async_skin_loader.h"

#include "base/async_http_request.h"
#include "config/config_impl.h"
#include "skin/palette/server_skin_reader.h"
#include "skin/palette/stock_skin_sync.h"
#include "skin/palette/vein_database.h"

#include <QDebug>
#include <QMetaObject>
#include <QTimer>
#include <QUrl>

namespace skin {

AsyncSkinLoader::AsyncSkinLoader(VeinDatabase& veins) : veins_(veins) {
  local_version_ = veins_.LoadSkinVersion();
  veins_.LoadVeinIds(local_ids_);
}

AsyncSkinLoader::~AsyncSkinLoader() {
  // Destroying a joinable std::thread ends the process, and the worker uses this object's members,
  // so destruction waits for it.
  if (worker_.joinable()) {
    worker_.join();
  }
}

bool AsyncSkinLoader::TakeUpdated(bool clear) {
  // exchange reads and clears in one step, so two callers cannot both take the same update.
  return clear ? updated_.exchange(false) : updated_.load();
}

std::string AsyncSkinLoader::GetServerVersion() const {
  const std::lock_guard lock(server_mutex_);
  return server_.version;
}

void AsyncSkinLoader::Start(const std::string& base_url, int delay_ms) {
  if (started_) {
    return;
  }
  started_ = true;
  if (QUrl(QString::fromStdString(base_url)).scheme() != "https") {
    qWarning().noquote() << "stock skins: refused a set address that is not https:"
                         << QString::fromStdString(base_url).left(80);
    done_ = true;
    return;
  }
  base_url_ = base_url;
  if (delay_ms > 0) {
    // With ui_context_ as its context, the timer does not fire once the loader is gone.
    QTimer::singleShot(delay_ms, &ui_context_, [this] { FetchIndex(); });
  } else {
    FetchIndex();
  }
}

void AsyncSkinLoader::FetchIndex() {
  request_ = std::make_unique<jwbase::AsyncHttpRequest>();
  request_->SetUrl(base_url_ + "/index.json");
  request_->set_max_body_bytes(kMaxSkinIndexBytes);
  request_->SignalComplete.connect(this, &AsyncSkinLoader::OnIndex);
  request_->Start();
}

void AsyncSkinLoader::OnIndex(int status, const std::string& body) {
  std::optional<ServerSkinSet> set;
  if (status == 200) {
    set = ReadSkinIndex(body);
  } else {
    qWarning() << "stock skins: the index answered" << status;
  }
  if (!set) {
    Finish(false);
    return;
  }
  server_ = std::move(*set);
  // Packages are queued only when the server's version number is higher; otherwise the run goes
  // straight on to the sync.
  if (SkinVersionNumber(local_version_) < SkinVersionNumber(server_.version)) {
    for (const ServerSkin& skin : server_.skins) {
      if (!skin.removed && local_ids_.count(skin.id) == 0) {
        to_fetch_.push_back(skin.id);
      }
    }
  }
  FetchNextPackage();
}

void AsyncSkinLoader::FetchNextPackage() {
  if (to_fetch_.empty()) {
    RunSync();
    return;
  }
  const int32_t id = to_fetch_.front();
  for (const ServerSkin& skin : server_.skins) {
    if (skin.id == id) {
      request_ = std::make_unique<jwbase::AsyncHttpRequest>();
      request_->SetUrl(base_url_ + "/" + skin.package);  // a plain name (server_skin_reader.h)
      request_->set_max_body_bytes(kMaxSkinPackageBytes);
      request_->SignalComplete.connect(this, &AsyncSkinLoader::OnPackage);
      request_->Start();
      return;
    }
  }
}

void AsyncSkinLoader::OnPackage(int status, const std::string& body) {
  // One request runs at a time, so the front id belongs to this reply. It is removed even after a
  // failure, which lets the chain go on.
  const int32_t id = to_fetch_.front();
  to_fetch_.erase(to_fetch_.begin());
  if (status == 200) {
    packages_[id] = body;
  } else {
    qWarning() << "stock skins: the package of skin" << id << "answered" << status;
  }
  FetchNextPackage();
}

void AsyncSkinLoader::RunSync() {
  request_.reset();
  worker_ = std::thread([this] {
    {
      const std::lock_guard lock(server_mutex_);
      std::vector<ServerSkin> kept;
      for (ServerSkin& skin : server_.skins) {
        const auto package = packages_.find(skin.id);
        const bool is_new = !skin.removed && local_ids_.count(skin.id) == 0;
        // A new skin comes in only with a sound package; a known one needs none.
        if (!is_new ||
            (package != packages_.end() && ReadServerSkinPackage(package->second, skin))) {
          kept.push_back(std::move(skin));
        }
      }
      server_.skins = std::move(kept);
      packages_.clear();
    }
    // Called after the block has released server_mutex_: OnSyncDone locks it again, and std::mutex
    // is not recursive.
    OnSyncDone();
  });
}

void AsyncSkinLoader::OnSyncDone() {
  ServerSkinSet set;
  {
    const std::lock_guard lock(server_mutex_);
    // The database work uses a copy, so GetServerVersion need not wait for it.
    set = server_;
  }
  const bool synced = SyncServerSkins(veins_, set);
  if (synced) {
    qInfo() << "SyncServerSkins Success!";
    veins_.SaveSkinVersion(set.version);
    updated_ = true;
  } else {
    qInfo() << "SyncServerSkins failed!";
  }
  // done_ is a plain bool that the UI thread reads, so Finish is queued there instead of running
  // on the worker.
  QMetaObject::invokeMethod(
      &ui_context_, [this, synced] { Finish(synced); }, Qt::QueuedConnection);
}

void AsyncSkinLoader::Finish(bool synced) {
  done_ = true;
  if (synced) {
    jwbase::AppConfig().SetValue("main.notify-colorize", 1);  // the main panel's hint
  }
}

}  // namespace skin
