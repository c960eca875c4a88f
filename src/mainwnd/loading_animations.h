#pragma once

#include <string>

namespace jwtalk {

// Copies the shipped "loging_loading.gif" and "chat_loading.gif" into `folder` (the user's
// "Zarn" data folder), replacing older copies; false when one could not be written.
bool InstallLoadingAnimations(const std::string& folder);

// Where the windows load the installed animation `file_name` from: the user's "Zarn" data
// folder.
[[nodiscard]] std::string LoadingAnimationPath(const std::string& file_name);

}  // namespace jwtalk
