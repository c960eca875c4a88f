#pragma once

#include <memory>
#include <string>

namespace jwtalk {

class PendingUpdate;

// The automatic update of the running program for start-up: AppMainParts::make_update.
[[nodiscard]] std::unique_ptr<PendingUpdate> MakePendingUpdate(const std::string& product,
                                                               const std::string& version,
                                                               const std::string& folder);

}  // namespace jwtalk
