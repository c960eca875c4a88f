#pragma once

#include "net/sigslot.h"
#include "update/live_update.h"
#include "update/manifest.h"

#include <filesystem>
#include <string>

namespace update {

// Where an AutoUpdate finds the installed program and the key that signs its packages.
struct UpdateSetup {
  std::filesystem::path program_folder;  // holds "zarn" and "zarn-update"
  std::string program_file = "zarn";
  std::string public_key_base64;  // empty: nothing is fetched or applied
  std::string server;             // base address of the manifests, https, ends in "/"
};

// The automatic update. While the program runs, Start checks once whether the update server
// offers a newer version and downloads its signed complete package into the update folder; at
// the next start, before any window, ApplyPendingUpdate hands it to the shipped updater. A
// program folder that cannot update itself (a package manager's) is left alone. UI thread.
class AutoUpdate : public LiveUpdate {
 public:
  // The program folder of the running program and the configured key.
  AutoUpdate(std::string product, std::string version, const std::filesystem::path& base_folder);
  AutoUpdate(std::string product, std::string version, const std::filesystem::path& base_folder,
             UpdateSetup setup);
  virtual ~AutoUpdate();
  AutoUpdate(const AutoUpdate&) = delete;
  AutoUpdate& operator=(const AutoUpdate&) = delete;

  // Raised once the package of that update has been downloaded and verified.
  sigslot::signal1<const Update&> SignalUpdateReady;

  // Starts the check (the text is not used); true.
  bool Start(const std::string& unused = {});
  // server + product + "/" + version + "/upgrade.xml", and server + product + "/upgrade.xml".
  [[nodiscard]] std::string ManifestUrl() const;
  [[nodiscard]] std::string FallbackManifestUrl() const;

  // At start-up, before any window: true when the updater was started with a waiting package,
  // so that the process must end at once. Also tidies what an earlier updater run left.
  [[nodiscard]] bool ApplyPendingUpdate();
  // Hands the update folder's package of that name to the updater.
  bool ApplyPackage(const std::string& package_name);

  [[nodiscard]] const std::filesystem::path& update_folder() const { return update_folder_; }
  [[nodiscard]] const UpdateSetup& setup() const { return setup_; }

 private:
  void OnState(STATE state);
  bool DownloadComplete();
  void RemovePartialPackage();

  int manifest_stage_ = 2;  // 0: the version's manifest, 1: the fallback was asked
  bool no_retry_ = false;   // a failed download is not tried again
  Update current_;
  std::string package_path_;  // of the package being downloaded; empty when none
  std::string product_;
  std::string version_;
  std::filesystem::path update_folder_;  // base folder + product
  UpdateSetup setup_;
};

}  // namespace update
