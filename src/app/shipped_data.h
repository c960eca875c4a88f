#pragma once

#include <string>

namespace jwtalk {

// Copies every "*.xml" file of `from` that `to` lacks into `to` (created when missing); files
// already there are kept, so an edited template survives. Answers the number copied.
int CopyMissingTemplates(const std::string& from, const std::string& to);

}  // namespace jwtalk
