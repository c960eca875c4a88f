#pragma once

#include <cstdint>
#include <string>

namespace jwbase {
class ConfigImpl;
}  // namespace jwbase

namespace jwtalk {

struct StartupFolders;

// Fills the main configuration (AppConfig) at start-up: migrates an old single-file layout,
// loads "mainsys.conf" or sets the defaults of a fresh installation, drops the retired
// "notify.block-*" branches, completes "main.hot-key" and writes the run-time keys. The log is
// open already. UI thread.
void LoadStartupConfig(const StartupFolders& folders, bool background);

// Merges a left-over old "main.conf" into AppConfig when it loads and asks for it with
// "main.froce-rewrite", never its run-time keys, and then deletes it. A file that does not load
// stays in place.
void MergeOldMainConfig(const std::string& old_config_file);

// "main.cache-size", the size of the HTTP disk cache in bytes: a 32-bit number, else 10 MiB.
[[nodiscard]] std::int32_t HttpCacheSize(const jwbase::ConfigImpl& config);

}  // namespace jwtalk
