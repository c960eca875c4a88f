#pragma once

#include <string>

namespace jwtalk {

// Copies the shipped feed templates ("template*.txt" of `from`) into `to`, where the feed
// session reads them. A copy is replaced when the shipped file is newer, so an update brings its
// templates along. Answers the number of files that are now in place.
int InstallFeedTemplates(const std::string& from, const std::string& to);

}  // namespace jwtalk
