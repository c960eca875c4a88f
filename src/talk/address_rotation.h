#pragma once

#include "net/socket_address.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jwbase {
class ConfigImpl;
}

namespace jwtalk {

// The classful network of an IPv4 address (host byte order): /8 for class A, /16 for B, /24
// for C, and 0 for class D and E.
[[nodiscard]] uint32_t NetworkKey(uint32_t ip);

// Hands out resolved addresses one network at a time, networks not tried before first, so that
// the attempts of a log-in spread over different networks. UI thread.
class AddressRotation {
 public:
  // `addresses`: the dotted texts to hand out; `earlier`: those tried already (their networks go
  // last). With "echo.conf" set in `config`, networks are ordered by their "echo." values.
  AddressRotation(const std::vector<std::string>& addresses,
                  const std::vector<std::string>& earlier, int port, int max_passes,
                  const jwbase::ConfigImpl& config);

  // The next address not handed out yet; false when the passes are spent or nothing is left.
  [[nodiscard]] bool Next(net::SocketAddress* address);

  [[nodiscard]] int passes() const { return passes_; }
  [[nodiscard]] int max_passes() const { return max_passes_; }
  [[nodiscard]] int total() const { return total_; }
  [[nodiscard]] int given() const { return given_; }

 private:
  struct Entry {
    bool used = false;
    net::SocketAddress address;
  };
  struct Group {
    uint32_t network = 0;
    std::vector<Entry> entries;
  };
  void Add(const net::SocketAddress& address);
  void Advance();

  uint32_t index_ = 0;
  int passes_ = 0;
  int total_ = 0;
  int given_ = 0;
  int max_passes_ = 0;
  std::vector<Group> groups_;
};

}  // namespace jwtalk
