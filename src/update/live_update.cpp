/*
 * Fetches a manifest or a package in two requests, first the file and then its signature, and
 * reports the outcome through SetState. Each completion handler starts the next request or ends
 * the chain, with the URL, path and manifest bytes kept in members between them. A manifest is
 * verified here before it is parsed, while a package is only stored with its signature for a later
 * check. Package bytes go to a file sink whose progress reports arrive on another thread, through
 * a relay that can outlive the object.
 */
#include "update/live_update.h"

#include "base/async_http_request.h"
#include "base/http_file_sink.h"
#include "net/logging.h"
#include "update/package_check.h"

#include <fstream>

namespace update {
namespace {

constexpr int kPackageTimeoutMs = 3600000;
constexpr std::size_t kSignatureBytes = 64;

}  // namespace

// Carries SignalProgress from the HTTP thread while the LiveUpdate lives, and nothing after.
struct LiveUpdate::ProgressRelay {
  std::mutex lock;
  LiveUpdate* owner = nullptr;  // guarded by lock

  // The lock is held while the listeners run, so the destructor waits for a report in progress. A
  // listener must therefore not destroy the LiveUpdate from here: that would lock the same mutex
  // twice.
  void Report(std::uint64_t bytes) {
    const std::lock_guard guard(lock);
    if (owner != nullptr) {
      owner->SignalProgress(static_cast<unsigned>(bytes));
    }
  }
};

LiveUpdate::LiveUpdate(std::string public_key_base64)
    : public_key_(std::move(public_key_base64)), progress_(std::make_shared<ProgressRelay>()) {
  progress_->owner = this;
}

LiveUpdate::~LiveUpdate() {
  {
    const std::lock_guard guard(progress_->lock);
    progress_->owner = nullptr;
  }
  if (request_ != nullptr) {
    request_->Cancel();  // an auto-delete request frees itself
  }
}

// state_ is set first so that listeners reading state() see the new value. A listener may start
// the next step at once, so state_ can already have moved on when SetState returns.
void LiveUpdate::SetState(STATE state) {
  state_ = state;
  SignalState(state);
}

// The request is returned unstarted so that the caller can still set limits and a sink. request_
// holds just one, the one the destructor cancels, so the steps run one after another.
jwbase::AsyncHttpRequest* LiveUpdate::Get(const std::string& url, bool use_cache,
                                          void (LiveUpdate::*done)(int, const std::string&)) {
  auto* request = new jwbase::AsyncHttpRequest();
  request->SetUrl(url);
  request->set_use_cache(use_cache);
  request->set_auto_delete(true);
  request->SignalComplete.connect(this, done);
  request_ = request;
  return request;
}

void LiveUpdate::CheckManifest(const std::string& url) {
  manifest_url_ = url;
  manifest_.clear();
  Get(url, true, &LiveUpdate::OnManifestDone)->Start();
  SetState(kManifestRequested);
}

void LiveUpdate::OnManifestDone(int status, const std::string& body) {
  // The finished request frees itself, so the pointer must be dropped before the destructor could
  // cancel through it.
  request_ = nullptr;
  if (status != 200) {
    SetState(kManifestFailed);
    return;
  }
  manifest_ = body;
  jwbase::AsyncHttpRequest* request = Get(manifest_url_ + std::string(kSignatureSuffix), true,
                                          &LiveUpdate::OnManifestSignatureDone);
  request->set_max_body_bytes(kSignatureBytes);
  request->Start();
}

void LiveUpdate::OnManifestSignatureDone(int status, const std::string& body) {
  request_ = nullptr;
  const std::string manifest = std::move(manifest_);
  manifest_.clear();
  if (status != 200 || !VerifySignature(public_key_, manifest, body)) {
    // Read as nothing: an unsigned manifest counts as an unreadable one.
    net::LogLine(net::LogSeverity::kError)
        << "[update] the manifest's signature does not match: " << manifest_url_;
    return;
  }
  // ParseUpdateManifest appends, so the updates of an earlier manifest have to go first.
  updates_.clear();
  if (ParseUpdateManifest(manifest, updates_, program_)) {
    SetState(kManifestRead);
  }
}

void LiveUpdate::DownloadPackage(const std::string& url, const std::string& path,
                                 std::uint32_t max_bytes) {
  package_url_ = url;
  package_path_ = path;
  // The callback holds the relay and not `this`, because it may still run on the HTTP thread after
  // this object is gone.
  sink_ = jwbase::HttpFileSink::Create(
      path, [relay = progress_](std::uint64_t bytes) { relay->Report(bytes); });
  if (!sink_) {
    net::LogLine(net::LogSeverity::kError) << "[update] cannot write " << path;
    SetState(kDownloading);
    SetState(kDownloadFailed);
    return;
  }
  jwbase::AsyncHttpRequest* request = Get(url, false, &LiveUpdate::OnPackageDone);
  request->set_file_sink(sink_);
  request->set_max_body_bytes(max_bytes);
  request->set_timeout(kPackageTimeoutMs);
  request->Start();
  SetState(kDownloading);
}

void LiveUpdate::OnPackageDone(int status, const std::string& /*body*/) {
  request_ = nullptr;
  // The sink is finished and released whatever the status, before a listener of kDownloadFailed
  // removes the file.
  const bool written = sink_ && sink_->Finish();
  sink_.reset();
  if (status != 200 || !written) {
    SetState(kDownloadFailed);
    return;
  }
  jwbase::AsyncHttpRequest* request =
      Get(package_url_ + std::string(kSignatureSuffix), false, &LiveUpdate::OnPackageSignatureDone);
  request->set_max_body_bytes(kSignatureBytes);
  request->Start();
}

void LiveUpdate::OnPackageSignatureDone(int status, const std::string& body) {
  request_ = nullptr;
  // The body limit only stops longer answers; this test also refuses shorter ones.
  if (status != 200 || body.size() != kSignatureBytes) {
    SetState(kDownloadFailed);
    return;
  }
  const std::filesystem::path signature = SignaturePath(package_path_);
  std::ofstream out(signature, std::ios::binary | std::ios::trunc);
  out << body;
  out.close();
  std::error_code error;
  std::filesystem::permissions(
      signature, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::perm_options::replace, error);
  // Tested after close(), which flushes the buffer, so a write that fails only then still counts
  // as a failed download.
  SetState(out ? kDownloaded : kDownloadFailed);
}

bool LiveUpdate::FindUpdate(const std::string& type, Update& found) const {
  for (const Update& update : updates_) {
    if (update.type == type) {
      found = update;
      return true;
    }
  }
  return false;
}

}  // namespace update
