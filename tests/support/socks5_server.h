#pragma once

#include <memory>
#include <string>

namespace testing_support {

// A small SOCKS5 proxy on 127.0.0.1 (RFC 1928 CONNECT with RFC 1929 user name and password),
// for tests that need a SOCKS far end: Debian's dante checks passwords against the system's
// accounts, which a test cannot create. It relays to loopback destinations only and serves
// connections one after another on a thread of its own until it goes away.
class Socks5Server {
 public:
  Socks5Server(std::string user, std::string password);
  ~Socks5Server();
  Socks5Server(const Socks5Server&) = delete;
  Socks5Server& operator=(const Socks5Server&) = delete;

  [[nodiscard]] int port() const;
  [[nodiscard]] int connections_relayed() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testing_support
