/*
 * Holds an IPv4 endpoint and converts between dotted text, numbers and DNS answers. Addresses are
 * kept in host byte order and swapped only where they meet inet_pton, inet_ntop and getaddrinfo.
 * Whether a text parses as dotted IPv4 decides if it is stored as address or name; a name keeps
 * address 0 until ResolveIP() or SetResolvedIP() fills it in.
 */
#include "net/socket_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

namespace net {
namespace {

struct AddrInfoFree {
  void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

}  // namespace

SocketAddress::SocketAddress(std::string_view host, int port) : port_(port) { SetIP(host); }

SocketAddress::SocketAddress(uint32_t ip, int port) : ip_(ip), port_(port) {}

void SocketAddress::SetIP(uint32_t ip) {
  hostname_.clear();
  ip_ = ip;
}

void SocketAddress::SetIP(std::string_view host) {
  uint32_t ip = 0;
  if (StringToIP(host, &ip)) {
    SetIP(ip);
  } else {
    hostname_ = std::string(host);
    // An address left from an earlier host would make IsUnresolved() answer false for the new
    // name.
    ip_ = 0;
  }
}

std::string SocketAddress::HostAsString() const {
  return hostname_.empty() ? IPAsString() : hostname_;
}

std::string SocketAddress::ToString() const { return HostAsString() + ":" + std::to_string(port_); }

bool SocketAddress::ResolveIP() {
  if (hostname_.empty()) {
    return ip_ != 0;
  }
  const auto addresses = ResolveHostAddresses(hostname_);
  uint32_t ip = 0;
  if (addresses.empty() || !StringToIP(addresses.front(), &ip)) {
    return false;
  }
  ip_ = ip;
  return true;
}

bool SocketAddress::StringToIP(std::string_view text, uint32_t* ip) {
  // inet_pton needs a terminating null, which a string_view does not promise.
  const std::string copy(text);
  in_addr addr{};
  if (inet_pton(AF_INET, copy.c_str(), &addr) != 1) {
    return false;
  }
  *ip = ntohl(addr.s_addr);
  return true;
}

std::string SocketAddress::IPToString(uint32_t ip) {
  in_addr addr{};
  addr.s_addr = htonl(ip);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &addr, text, sizeof(text));
  return text;
}

std::vector<std::string> SocketAddress::ResolveHostAddresses(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Fixing one socket type keeps getaddrinfo from listing an address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* raw = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &raw) != 0) {
    return {};
  }
  std::unique_ptr<addrinfo, AddrInfoFree> list(raw);
  std::vector<std::string> out;
  for (const addrinfo* info = list.get(); info != nullptr; info = info->ai_next) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(info->ai_addr);
    auto text = IPToString(ntohl(in->sin_addr.s_addr));
    // The linear search drops repeats but keeps the resolver's order, so front() is its first
    // answer.
    if (std::find(out.begin(), out.end(), text) == out.end()) {
      out.push_back(std::move(text));
    }
  }
  return out;
}

}  // namespace net
