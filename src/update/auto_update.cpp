/*
 * Looks for a newer version, downloads its package and hands it to the updater at a later start.
 * Start connects OnState to SignalState and requests the manifest; from then on the base class's
 * states drive the work: manifest read, updater found, package downloaded, then checked and
 * renamed. ApplyPendingUpdate is the other half, run at a later start, and finds the package by
 * the versions in its file name. A package gets its final name only after CheckPackage has
 * accepted it.
 */
#include "update/auto_update.h"

#include "base/service_settings.h"
#include "config/config_impl.h"
#include "net/logging.h"
#include "platform/program_path.h"
#include "update/package_check.h"
#include "update/update_folder.h"
#include "update/updater_launch.h"
#include "update/versions.h"

#include <unistd.h>

#include <cstdlib>

namespace update {
namespace {

namespace fs = std::filesystem;

UpdateSetup RunningSetup() {
  UpdateSetup setup;
  const fs::path program = platform::ProgramFilePath();
  setup.program_folder = program.parent_path();
  setup.program_file = program.filename().string();
  const jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  setup.public_key_base64 = settings.update_public_key;
  setup.server = settings.update_server;
  return setup;
}

void RemovePackage(const fs::path& package) {
  std::error_code error;
  fs::remove(package, error);
  fs::remove(SignaturePath(package), error);
}

}  // namespace

AutoUpdate::AutoUpdate(std::string product, std::string version, const fs::path& base_folder)
    : AutoUpdate(std::move(product), std::move(version), base_folder, RunningSetup()) {}

// update_folder_ is built from product_ because the parameter has been moved from by then, so
// product_ must stay declared before update_folder_. The base class copies the key before setup is
// moved.
AutoUpdate::AutoUpdate(std::string product, std::string version, const fs::path& base_folder,
                       UpdateSetup setup)
    : LiveUpdate(setup.public_key_base64),
      product_(std::move(product)),
      version_(std::move(version)),
      update_folder_(base_folder / product_),
      setup_(std::move(setup)) {}

AutoUpdate::~AutoUpdate() = default;

std::string AutoUpdate::ManifestUrl() const {
  return setup_.server + product_ + "/" + version_ + "/upgrade.xml";
}

std::string AutoUpdate::FallbackManifestUrl() const {
  return setup_.server + product_ + "/upgrade.xml";
}

bool AutoUpdate::Start(const std::string& /*unused*/) {
  if (setup_.public_key_base64.empty()) {
    net::LogLine(net::LogSeverity::kInfo) << "[update] no update key: no check";
    return true;
  }
  if (!CanUpdateItself(setup_.program_folder)) {
    net::LogLine(net::LogSeverity::kInfo)
        << "[update] the program folder is not writable: its package manager updates it";
    return true;
  }
  // ManifestUrl appends the product directly, so the base address must bring the final slash
  // itself.
  if (!setup_.server.starts_with("https://") || !setup_.server.ends_with("/")) {
    net::LogLine(net::LogSeverity::kWarning)
        << "[update] the update server is not an https base address: no check";
    return true;
  }
  // A status file that names a partial update of this version switches off the one retry of a
  // failed download.
  const std::string partial_marker = std::string(kMarkerPrefix) + "partial_" + version_;
  for (const std::string& marker : ListStatusFiles(update_folder_)) {
    no_retry_ = no_retry_ || marker.find(partial_marker) != std::string::npos;
  }
  // Connected before the request because CheckManifest itself raises a state. The stage must be 0
  // as well: with its initial 2, a failed manifest would not lead to the fallback.
  SignalState.connect(this, &AutoUpdate::OnState);
  manifest_stage_ = 0;
  CheckManifest(ManifestUrl());
  return true;
}

void AutoUpdate::OnState(STATE state) {
  switch (state) {
    case kManifestFailed:
      if (manifest_stage_ == 0) {
        manifest_stage_ = 1;
        CheckManifest(FallbackManifestUrl());
      }
      return;
    case kManifestRead: {
      // The updater is shipped beside the program, never downloaded.
      const fs::path updater = setup_.program_folder / kUpdaterProgram;
      // SetState raises SignalState, so OnState is entered again from here with the new state
      // before this call returns.
      SetState(::access(updater.c_str(), X_OK) == 0 ? kUpdaterReady : kUpdaterFailed);
      return;
    }
    case kUpdaterReady:
      if (!FindUpdate("major", current_)) {
        return;
      }
      jwbase::AppConfig().SetValue("update.time", current_.utime);
      if (CompareVersions(current_.version, version_) == 1) {
        DownloadComplete();
      }
      return;
    case kDownloaded: {
      const UpdatePatch patch = current_.FindPatch("complete");
      const fs::path part = package_path_ + ".part";
      // Both digests are required: an empty one never matches.
      if (!patch.sha1_hash.empty() && !patch.sha256.empty() &&
          CheckPackage(part, {patch.sha1_hash, patch.sha256, setup_.public_key_base64})) {
        std::error_code error;
        // The signature moves first, and the package only if that worked, so the package never has
        // its final name while its signature still has the partial one.
        fs::rename(SignaturePath(part), SignaturePath(package_path_), error);
        if (!error) {
          fs::rename(part, package_path_, error);
        }
        if (!error) {
          package_path_.clear();
          SignalUpdateReady(current_);
          return;
        }
      }
      net::LogLine(net::LogSeverity::kWarning)
          << "[update] the downloaded package failed its check: " << current_.version;
      // Called directly, not through SetState, so other SignalState listeners are not told of this
      // failure.
      OnState(kDownloadFailed);
      return;
    }
    case kDownloadFailed:
      RemovePartialPackage();
      if (manifest_stage_ == 0 && !no_retry_) {
        // Set before the retry because DownloadPackage can fail at once and come back here within
        // this call; set afterwards, the retries would nest without end.
        no_retry_ = true;
        DownloadComplete();
      }
      return;
    default:
      return;
  }
}

bool AutoUpdate::DownloadComplete() {
  const UpdatePatch patch = current_.FindPatch("complete");
  // FindPatch returns an empty patch when there is no complete one, so this test covers that case
  // too. The size also serves as the download's byte limit.
  if (patch.url.empty() || patch.size == 0 || patch.sha256.empty()) {
    return false;
  }
  if (!MakePrivateFolder(update_folder_)) {
    return false;
  }
  package_path_ = (update_folder_ / ("complete_" + current_.version + ".mar")).string();
  DownloadPackage(patch.url, package_path_ + ".part", patch.size);
  return true;
}

void AutoUpdate::RemovePartialPackage() {
  // With an empty path the removal would aim at a file named ".part" in the working directory.
  if (package_path_.empty()) {
    return;
  }
  const fs::path part = package_path_ + ".part";
  std::error_code error;
  fs::remove(part, error);
  fs::remove(SignaturePath(part), error);
  package_path_.clear();
}

bool AutoUpdate::ApplyPendingUpdate() {
  if (setup_.public_key_base64.empty() || !CanUpdateItself(setup_.program_folder)) {
    return false;
  }
  RemoveLeftoverTrees(setup_.program_folder);
  RemoveLeftoverCopies(update_folder_);
  const char* relaunched = std::getenv(kRelaunchVariable);
  if (relaunched != nullptr && std::string_view(relaunched) == "1") {
    CleanupAfterUpdate(update_folder_);
    return false;
  }
  const std::string name = FindUpdatePackage(update_folder_, version_);
  const auto parsed = ParsePackageName(name);
  // With 1.2.0 running, a package to 1.2.0 or older is refused, and so is one from 1.1.0 to 1.3.0.
  // An empty `from` fits whatever version is running.
  if (!parsed || CompareVersions(parsed->to, version_) != 1 ||
      (!parsed->from.empty() && parsed->from != version_)) {
    return false;
  }
  const fs::path package = update_folder_ / name;
  const std::string base = name.substr(0, name.size() - std::string_view(".mar").size());
  for (const std::string& marker : ListStatusFiles(update_folder_)) {
    if (marker.find(base) != std::string::npos) {
      RemovePackage(package);  // handed over before: never twice
      return false;
    }
  }
  // The manifest and its digests are not at hand in this run, so the signature alone decides;
  // CheckPackage skips digests left empty.
  if (!CheckPackage(package, {.public_key_base64 = setup_.public_key_base64})) {
    net::LogLine(net::LogSeverity::kWarning) << "[update] package failed its check: " << name;
    RemovePackage(package);
    return false;
  }
  return ApplyPackage(name);
}

bool AutoUpdate::ApplyPackage(const std::string& package_name) {
  return StartUpdater(update_folder_ / package_name, setup_.program_folder, setup_.program_file,
                      setup_.public_key_base64);
}

}  // namespace update
