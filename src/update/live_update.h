#pragma once

#include "net/sigslot.h"
#include "update/manifest.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace jwbase {
class AsyncHttpRequest;
class HttpFileSink;
}  // namespace jwbase

namespace update {

// Fetches a signed update manifest and downloads a signed package, reporting its progress as
// states. UI thread, but for SignalProgress (see there).
class LiveUpdate : public sigslot::has_slots<> {
 public:
  enum STATE {
    kIdle = 0,
    kManifestRequested = 1,
    kUpdaterReady = 2,
    kManifestFailed = 3,  // an answer other than 200
    kDownloading = 4,
    kDownloaded = 5,  // the package and its signature are on the disk, not yet checked
    kDownloadFailed = 6,
    kManifestRead = 7,  // signed, read and parsed
    kUpdaterFailed = 8,
  };

  // The key (base64 of an Ed25519 public key) that must sign every manifest and package.
  explicit LiveUpdate(std::string public_key_base64);
  ~LiveUpdate() override;
  LiveUpdate(const LiveUpdate&) = delete;
  LiveUpdate& operator=(const LiveUpdate&) = delete;

  // Every change of state.
  sigslot::signal1<STATE> SignalState;
  // The package bytes received so far. Raised on the HTTP thread as the file is written: a
  // listener must not assume the UI thread.
  sigslot::signal1<unsigned> SignalProgress;

  // Requests the manifest at `url` and its signature at `url` + ".sig" (either may come from
  // the disk cache), then: state 3 when an answer is not 200, state 7 when the signature
  // matches and the manifest parses, else no further state (logged).
  virtual void CheckManifest(const std::string& url);
  // Downloads `url` into `path` (created 0600 or emptied; no disk cache; an hour at most),
  // ending it once it passes `max_bytes`, then `url` + ".sig" beside it (`path` + ".sig").
  // State 4 now, then 5 when both arrived whole, else 6.
  virtual void DownloadPackage(const std::string& url, const std::string& path,
                               std::uint32_t max_bytes);
  // A copy of the first update of that type; false when there is none.
  bool FindUpdate(const std::string& type, Update& found) const;

  [[nodiscard]] STATE state() const { return state_; }
  [[nodiscard]] const UpdateProgram& program() const { return program_; }
  [[nodiscard]] const std::vector<Update>& updates() const { return updates_; }

 protected:
  void SetState(STATE state);
  [[nodiscard]] const std::string& public_key() const { return public_key_; }

 private:
  struct ProgressRelay;

  // Starts a GET whose completion goes to `done`; the request frees itself.
  jwbase::AsyncHttpRequest* Get(const std::string& url, bool use_cache,
                                void (LiveUpdate::*done)(int, const std::string&));
  void OnManifestDone(int status, const std::string& body);
  void OnManifestSignatureDone(int status, const std::string& body);
  void OnPackageDone(int status, const std::string& body);
  void OnPackageSignatureDone(int status, const std::string& body);

  const std::string public_key_;
  STATE state_ = kIdle;
  UpdateProgram program_;
  std::vector<Update> updates_;
  jwbase::AsyncHttpRequest* request_ = nullptr;  // in flight, frees itself; null when none
  std::string manifest_url_;
  std::string manifest_;  // the manifest's bytes, until its signature arrives
  std::string package_url_;
  std::string package_path_;
  std::shared_ptr<jwbase::HttpFileSink> sink_;
  std::shared_ptr<ProgressRelay> progress_;
};

}  // namespace update
