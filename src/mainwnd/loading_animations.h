#pragma once

#include <string>

namespace jwtalk {

// Copies the shipped "loging_loading.gif" and "chat_loading.gif" into `folder` (the user's
// "Zarn" data folder), replacing older copies; false when one could not be written.
bool InstallLoadingAnimations(const std::string& folder);

}  // namespace jwtalk
