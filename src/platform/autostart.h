#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Start with the desktop session: an XDG autostart entry "<name>.desktop" in the user's
// autostart folder ($XDG_CONFIG_HOME/autostart), or one of the system's ($XDG_CONFIG_DIRS).
// `name` must be a plain file name (no "/", not "." or ".."); other names are refused.

// Whether an entry exists with a non-empty Exec line and is not hidden: the user's first,
// then the system's.
[[nodiscard]] bool IsAutostartSet(const std::string& name);

// Writes the user's entry that runs `argv` (each argument quoted as the Desktop Entry rules ask).
[[nodiscard]] bool SetAutostart(const std::string& name, const std::vector<std::string>& argv);

// Removes the user's entry; a system entry of the name stays, hidden for this user by an entry
// of the user's own ("Hidden=true"). True when no entry of the name runs afterwards.
bool RemoveAutostart(const std::string& name);

// The Exec value of a Desktop Entry for `argv`, escaped for the file.
[[nodiscard]] std::string DesktopExecLine(const std::vector<std::string>& argv);

[[nodiscard]] std::filesystem::path UserAutostartFile(const std::string& name);

}  // namespace platform
