#pragma once

// Ids and business keys taken out of the service's web addresses (legacy status, blog, photo
// and share pages; their hosts are settings in ServiceSites).

#include <cstdint>
#include <string>

namespace jwtalk {

class Feed;

// The value of the query parameter `name` up to the next "&" or "#"; "" when absent.
[[nodiscard]] std::string GetQueryParam(const std::string& url, const std::string& name);
// "<object>_<stype>_<owner>" from a legacy status, blog or photo page address; "" otherwise.
[[nodiscard]] std::string BizFromUrl(const std::string& url);
// Owner and share id from a share list or single share page address; others leave both.
void ShareIdsFromUrl(const std::string& url, std::string& owner_id, std::string& share_id);
// "<share>_<stype>_<owner>" of a shared item, the stype following the item's share_type.
[[nodiscard]] std::string ShareBizFromUrl(const std::string& url, const Feed& feed);
// Whether `biz` holds "_<number>_".
[[nodiscard]] bool BizContainsPart(const std::string& biz, int32_t number);
// The text before the first "#".
[[nodiscard]] std::string StripUrlFragment(const std::string& url);

}  // namespace jwtalk
