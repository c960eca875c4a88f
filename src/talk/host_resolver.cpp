/*
 * Resolves a host in two steps: the system look-up runs only when ResolveHostA returns false, and
 * it adds at most one address text.
 */
#include "talk/host_resolver.h"

#include "base/system_routines.h"
#include "net/socket_address.h"

namespace jwtalk {

std::vector<std::string> ResolveHostWithFallback(const std::string& host) {
  std::vector<std::string> addresses;
  if (!jwbase::ResolveHostA(host, addresses)) {
    net::SocketAddress address(host, 0);
    if (address.ip() != 0 || address.ResolveIP()) {
      addresses.push_back(address.IPAsString());
    }
  }
  return addresses;
}

}  // namespace jwtalk
