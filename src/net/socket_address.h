#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// An IPv4 endpoint: a host name, an address, or both, and a port. A host name without an
// address is resolved when a socket connects to it. A plain value.
class SocketAddress {
 public:
  SocketAddress() = default;
  // A dotted IPv4 text becomes the address (no look-up); any other text the host name.
  SocketAddress(std::string_view host, int port);
  SocketAddress(uint32_t ip, int port);  // ip in host byte order

  [[nodiscard]] const std::string& hostname() const { return hostname_; }
  [[nodiscard]] uint32_t ip() const { return ip_; }  // 0 when not known
  [[nodiscard]] int port() const { return port_; }

  void SetIP(uint32_t ip);
  // A dotted text sets the address; any other text is taken as the host name.
  void SetIP(std::string_view host);
  void SetResolvedIP(uint32_t ip) { ip_ = ip; }  // keeps the host name
  void SetPort(int port) { port_ = port; }

  [[nodiscard]] bool IsNil() const { return hostname_.empty() && ip_ == 0; }
  [[nodiscard]] bool IsUnresolved() const { return ip_ == 0 && !hostname_.empty(); }

  [[nodiscard]] std::string IPAsString() const { return IPToString(ip_); }
  // The host name when there is one, else the dotted address.
  [[nodiscard]] std::string HostAsString() const;
  // HostAsString() + ":" + port.
  [[nodiscard]] std::string ToString() const;

  // Blocking DNS look-up of the host name (first IPv4 answer). False when it finds nothing.
  bool ResolveIP();

  [[nodiscard]] static bool StringToIP(std::string_view text, uint32_t* ip);
  [[nodiscard]] static std::string IPToString(uint32_t ip);
  // Every IPv4 address of `host` as a dotted text, by a blocking look-up; empty on failure.
  [[nodiscard]] static std::vector<std::string> ResolveHostAddresses(const std::string& host);

  friend bool operator==(const SocketAddress&, const SocketAddress&) = default;

 private:
  std::string hostname_;
  uint32_t ip_ = 0;
  int port_ = 0;
};

}  // namespace net
