#pragma once

#include <filesystem>
#include <string>

namespace oldsql {

// The converter's settings. The defaults serve the old client as it shipped; a "key = value"
// file may change them (lines starting with "#" are comments; unknown keys are ignored):
//   code-page = GBK        the old client's 8-bit text encoding, as iconv names it
//   chat-domain = DOMAIN   the domain of the history jids; by default Zarn's own chat domain
//                          (the service settings' default), so that Zarn finds the history of a
//                          contact
struct HistportSettings {
  std::string code_page = "GBK";
  std::string chat_domain;  // Zarn's chat domain unless the file names another
};

// Settings from `path`; the defaults when the file does not exist or does not set a key.
[[nodiscard]] HistportSettings LoadHistportSettings(const std::filesystem::path& path);

// Where the settings file lives: "histport.conf" in Zarn's folder of the user's XDG
// configuration home.
[[nodiscard]] std::filesystem::path HistportSettingsPath();

// The user's XDG base folders: $XDG_DATA_HOME or ~/.local/share, $XDG_CONFIG_HOME or ~/.config
// (a relative value is ignored, as the XDG rules say).
[[nodiscard]] std::filesystem::path XdgDataHome();
[[nodiscard]] std::filesystem::path XdgConfigHome();

// The name of Zarn's own folder inside those.
inline constexpr char kZarnFolderName[] = "Zarn";

}  // namespace oldsql
