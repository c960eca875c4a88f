/*
 * Groups resolved addresses by classful network and deals them out in rounds, one per network, so
 * that consecutive attempts go to different networks. The constructor fills the groups through
 * Add, whose order of calls sets the order of the networks, and may then sort them by configured
 * echo values. Next takes an unused entry from the group at index_, while Advance moves that index
 * and counts the rounds.
 */
#include "talk/address_rotation.h"

#include "config/config_impl.h"
#include "talk/talk_constants.h"

#include <algorithm>
#include <set>

namespace jwtalk {

namespace {

constexpr int64_t kDefaultEcho = 60000000;

int64_t EchoOf(const jwbase::ConfigImpl& config, uint32_t network) {
  int64_t echo = kDefaultEcho;
  // The key writes the network as a signed 32-bit number: 10.0.0.0 is "echo.167772160".
  const std::string key = kEchoKeyPrefix + std::to_string(static_cast<int32_t>(network));
  if (!config.GetInt64(key, echo)) {
    echo = kDefaultEcho;
  }
  return echo;
}

}  // namespace

uint32_t NetworkKey(uint32_t ip) {
  if ((ip >> 30) == 0b10) {
    return ip & 0xFFFF0000u;
  }
  if ((ip >> 29) == 0b110) {
    return ip & 0xFFFFFF00u;
  }
  if ((ip >> 31) == 0) {
    return ip & 0xFF000000u;
  }
  return 0;
}

AddressRotation::AddressRotation(const std::vector<std::string>& addresses,
                                 const std::vector<std::string>& earlier, int port, int max_passes,
                                 const jwbase::ConfigImpl& config)
    : max_passes_(max_passes) {
  std::set<uint32_t> known;
  for (const auto& text : earlier) {
    known.insert(NetworkKey(net::SocketAddress(text, port).ip()));
  }
  std::vector<net::SocketAddress> all;
  all.reserve(addresses.size());
  for (const auto& text : addresses) {
    all.emplace_back(text, port);
  }
  for (const auto& address : all) {
    const uint32_t key = NetworkKey(address.ip());
    if (key != 0 && !known.contains(key)) {
      Add(address);
    }
  }
  for (const auto& address : all) {
    if (known.contains(NetworkKey(address.ip()))) {
      Add(address);
    }
  }
  if (config.GetBool(kEchoConfKey)) {
    // Lower values go first. The sort must be stable: networks with equal values, such as two left
    // at the default, keep the untried before the tried.
    std::stable_sort(groups_.begin(), groups_.end(), [&config](const Group& a, const Group& b) {
      return EchoOf(config, a.network) < EchoOf(config, b.network);
    });
  }
}

void AddressRotation::Add(const net::SocketAddress& address) {
  const uint32_t key = NetworkKey(address.ip());
  auto group = std::find_if(groups_.begin(), groups_.end(),
                            [key](const Group& g) { return g.network == key; });
  if (group == groups_.end()) {
    groups_.push_back(Group{key, {}});
    group = std::prev(groups_.end());
  }
  group->entries.push_back(Entry{false, address});
  ++total_;
}

void AddressRotation::Advance() {
  ++index_;
  if (index_ >= groups_.size()) {
    ++passes_;
    index_ = 0;
  }
}

bool AddressRotation::Next(net::SocketAddress* address) {
  // passes_ counts finished rounds from 0, so a max_passes_ of 0 still allows one round.
  if (passes_ > max_passes_ || given_ >= total_ || groups_.empty()) {
    return false;
  }
  for (std::size_t looked = 0; looked < groups_.size(); ++looked) {
    Group& group = groups_[index_];
    auto entry = std::find_if(group.entries.begin(), group.entries.end(),
                              [](const Entry& e) { return !e.used; });
    Advance();
    if (entry != group.entries.end()) {
      entry->used = true;
      *address = entry->address;
      ++given_;
      return true;
    }
  }
  return false;
}

}  // namespace jwtalk
