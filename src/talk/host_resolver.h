#pragma once

#include <functional>
#include <string>
#include <vector>

namespace jwtalk {

// Looks a host name up and answers its IPv4 addresses as dotted texts. Blocking: the talk
// thread calls it.
using HostResolver = std::function<std::vector<std::string>(const std::string& host)>;

// The DNS A-record look-up of jwbase::ResolveHostA, then, when it found nothing, the system's
// host-name resolution (one address).
[[nodiscard]] std::vector<std::string> ResolveHostWithFallback(const std::string& host);

}  // namespace jwtalk
