#include "talk/host_resolver.h"

#include "net/socket_address.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <array>

namespace jwtalk {

bool ResolveHostA(const std::string& host, std::vector<std::string>* addresses) {
  std::array<unsigned char, NS_PACKETSZ * 4> answer{};
  const int len =
      res_query(host.c_str(), ns_c_in, ns_t_a, answer.data(), static_cast<int>(answer.size()));
  if (len > 0) {
    ns_msg message;
    if (ns_initparse(answer.data(), len, &message) == 0) {
      const int count = ns_msg_count(message, ns_s_an);
      for (int i = 0; i < count; ++i) {
        ns_rr record;
        if (ns_parserr(&message, ns_s_an, i, &record) != 0) {
          break;
        }
        if (ns_rr_type(record) != ns_t_a || ns_rr_rdlen(record) != 4) {
          continue;
        }
        std::array<char, INET_ADDRSTRLEN> text{};
        if (inet_ntop(AF_INET, ns_rr_rdata(record), text.data(), text.size()) == nullptr) {
          continue;
        }
        if (std::string(text.data()) != "0.0.0.0") {
          addresses->emplace_back(text.data());
        }
      }
    }
  }
  return !addresses->empty();
}

std::vector<std::string> ResolveHostWithFallback(const std::string& host) {
  std::vector<std::string> addresses;
  if (!ResolveHostA(host, &addresses)) {
    net::SocketAddress address(host, 0);
    if (address.ip() != 0 || address.ResolveIP()) {
      addresses.push_back(address.IPAsString());
    }
  }
  return addresses;
}

}  // namespace jwtalk
