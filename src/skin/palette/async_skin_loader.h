#pragma once

#include "net/sigslot.h"
#include "skin/palette/server_skin.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace jwbase {
class AsyncHttpRequest;
}

namespace skin {

class VeinDatabase;

// Brings the stock skins up to the update server's set, once per process: fetches the index
// "<base>/index.json" and the packages of the skins that are new, then checks them and writes
// the database on a worker thread. Only an https base address is used. Everything is fetched
// into memory; nothing is written but the stock-skin database.
//
// Threads: construct, Start and destroy on the UI thread; the worker touches only the
// database, the server set and the updated flag; the configuration is written on the UI thread.
class AsyncSkinLoader : public sigslot::has_slots<> {
 public:
  explicit AsyncSkinLoader(VeinDatabase& veins);
  ~AsyncSkinLoader();
  AsyncSkinLoader(const AsyncSkinLoader&) = delete;
  AsyncSkinLoader& operator=(const AsyncSkinLoader&) = delete;

  // Fetches the set `delay_ms` from now (once per loader; later calls do nothing).
  void Start(const std::string& base_url, int delay_ms = 0);

  // The updated flag: set at construction and by each successful synchronisation; cleared
  // when taken with `clear`. Any thread.
  bool TakeUpdated(bool clear);
  [[nodiscard]] std::string GetServerVersion() const;
  // Whether a run is over (synchronised, refused or failed); UI thread.
  [[nodiscard]] bool done() const { return done_; }

  // Applies the fetched set to the database and records the outcome; the worker's job.
  void OnSyncDone();

 private:
  void FetchIndex();
  void OnIndex(int status, const std::string& body);
  void FetchNextPackage();
  void OnPackage(int status, const std::string& body);
  void RunSync();
  void Finish(bool synced);

  VeinDatabase& veins_;
  std::string base_url_;
  std::string local_version_;
  std::set<int32_t> local_ids_;
  mutable std::mutex server_mutex_;
  ServerSkinSet server_;                     // guarded by server_mutex_ once the worker runs
  std::map<int32_t, std::string> packages_;  // fetched, not yet checked
  std::vector<int32_t> to_fetch_;
  std::unique_ptr<jwbase::AsyncHttpRequest> request_;
  std::atomic<bool> updated_{true};
  bool started_ = false;
  bool done_ = false;
  std::thread worker_;
  QObject ui_context_;  // posts from the worker die with the loader
};

}  // namespace skin
