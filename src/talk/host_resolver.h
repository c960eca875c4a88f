#pragma once

#include <functional>
#include <string>
#include <vector>

namespace jwtalk {

// Looks a host name up and answers its IPv4 addresses as dotted texts. Blocking: the talk
// thread calls it.
using HostResolver = std::function<std::vector<std::string>(const std::string& host)>;

// The DNS A-record look-up (res_query of libresolv): appends every A answer other than
// "0.0.0.0" to `addresses`; true when the list is not empty.
bool ResolveHostA(const std::string& host, std::vector<std::string>* addresses);

// ResolveHostA, then, when it found nothing, the system's host-name resolution (one address).
[[nodiscard]] std::vector<std::string> ResolveHostWithFallback(const std::string& host);

}  // namespace jwtalk
