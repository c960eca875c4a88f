#pragma once

// The condition texts of the feed session's list queries, built from numbers only.

#include <cstdint>
#include <set>
#include <string>

namespace jwtalk {

[[nodiscard]] std::string UnreadFeedsCondition(int64_t before, int limit);
[[nodiscard]] std::string UnreadRelationFeedsCondition(int64_t before, int limit);
[[nodiscard]] std::string StarredFeedsCondition();
[[nodiscard]] std::string FeedsOfActorCondition(int64_t actor, int64_t before, int limit);
[[nodiscard]] std::string FeedsOfActorByIdCondition(int64_t actor, int64_t before_id, int limit);
// `extra` is condition text built in code, or null.
[[nodiscard]] std::string FeedsByTypeCondition(const std::set<int64_t>& kinds, int64_t before,
                                               int limit, const std::string* extra);

}  // namespace jwtalk
