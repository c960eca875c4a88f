/*
 * Serves SOCKS5 CONNECT over blocking sockets, one client at a time. The constructor is listening
 * before it starts the thread, so a client may connect as soon as it returns. Serve accepts a
 * client, Handshake turns it into a connected upstream socket, and Relay copies bytes both ways
 * until either side ends. Once the thread runs, it and the owner share changing state only through
 * the two atomics.
 */
#include "support/socks5_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace testing_support {
namespace {

// Reads exactly `len` bytes within two seconds; false otherwise.
bool ReadExact(int fd, void* out, std::size_t len) {
  auto* p = static_cast<char*>(out);
  std::size_t got = 0;
  while (got < len) {
    pollfd pfd{fd, POLLIN, 0};
    // The 2000 ms start again for each piece that arrives. Zero is a timeout, a negative value an
    // error.
    if (poll(&pfd, 1, 2000) <= 0) {
      return false;
    }
    const ssize_t n = recv(fd, p + got, len - got, 0);
    if (n <= 0) {
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, std::size_t len) {
  const auto* p = static_cast<const char*>(data);
  std::size_t sent = 0;
  while (sent < len) {
    // Without MSG_NOSIGNAL a peer that has closed its end would raise SIGPIPE and end the whole
    // test process.
    const ssize_t n = send(fd, p + sent, len - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

struct Socks5Server::Impl {
  std::string user;
  std::string password;
  int listen_fd = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::atomic<int> relayed{0};
  std::thread thread;

  // The handshake; answers the connected destination socket, or -1.
  int Handshake(int client) {
    unsigned char hello[2];
    // A greeting is the version, a count and that many method bytes: 5, 2, 0, 2 offers no
    // authentication (0) and a password (2).
    if (!ReadExact(client, hello, 2) || hello[0] != 5) {
      return -1;
    }
    std::vector<unsigned char> methods(hello[1]);
    if (!ReadExact(client, methods.data(), methods.size())) {
      return -1;
    }
    bool offers_password = false;
    for (const auto m : methods) {
      offers_password = offers_password || m == 2;
    }
    // 0xff tells the client that none of its methods will do, so one that offers only 0 is
    // answered and then dropped.
    const unsigned char choice[2] = {5, static_cast<unsigned char>(offers_password ? 2 : 0xff)};
    if (!WriteAll(client, choice, 2) || !offers_password) {
      return -1;
    }
    unsigned char version = 0;
    unsigned char ulen = 0;
    if (!ReadExact(client, &version, 1) || !ReadExact(client, &ulen, 1)) {
      return -1;
    }
    std::string got_user(ulen, '\0');
    unsigned char plen = 0;
    // A length of zero reads nothing and succeeds, so an empty user name still reaches the
    // comparison below.
    if (!ReadExact(client, got_user.data(), ulen) || !ReadExact(client, &plen, 1)) {
      return -1;
    }
    std::string got_password(plen, '\0');
    if (!ReadExact(client, got_password.data(), plen)) {
      return -1;
    }
    const bool accepted = got_user == user && got_password == password;
    const unsigned char status[2] = {1, static_cast<unsigned char>(accepted ? 0 : 1)};
    if (!WriteAll(client, status, 2) || !accepted) {
      return -1;
    }
    unsigned char request[4];
    // The four bytes are version, command, a reserved byte and the address type; command 1 is
    // CONNECT, the only one served.
    if (!ReadExact(client, request, 4) || request[0] != 5 || request[1] != 1) {
      return -1;
    }
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    if (request[3] == 1) {
      if (!ReadExact(client, &dest.sin_addr, 4)) {
        return -1;
      }
    } else if (request[3] == 3) {
      unsigned char nlen = 0;
      std::string name;
      if (!ReadExact(client, &nlen, 1)) {
        return -1;
      }
      name.resize(nlen);
      if (!ReadExact(client, name.data(), nlen)) {
        return -1;
      }
      // Loopback only: names other than these are refused.
      if (name != "localhost" && inet_pton(AF_INET, name.c_str(), &dest.sin_addr) != 1) {
        return -1;
      }
      if (name == "localhost") {
        dest.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      }
    } else {
      return -1;
    }
    if (!ReadExact(client, &dest.sin_port, 2) || (ntohl(dest.sin_addr.s_addr) >> 24) != 127) {
      return -1;
    }
    const int upstream = socket(AF_INET, SOCK_STREAM, 0);
    const bool connected =
        upstream >= 0 && connect(upstream, reinterpret_cast<sockaddr*>(&dest), sizeof(dest)) == 0;
    const unsigned char reply[10] = {
        5, static_cast<unsigned char>(connected ? 0 : 5), 0, 1, 127, 0, 0, 1, 0, 0};
    if (!WriteAll(client, reply, sizeof(reply)) || !connected) {
      if (upstream >= 0) {
        close(upstream);
      }
      return -1;
    }
    return upstream;
  }

  void Relay(int a, int b) {
    char buffer[16 * 1024];
    while (!stopping) {
      pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
      // The short wait lets an idle relay notice `stopping`, which the destructor's join depends
      // on.
      if (poll(fds, 2, 50) <= 0) {
        continue;
      }
      for (int i = 0; i < 2; ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
          continue;
        }
        const int from = i == 0 ? a : b;
        const int to = i == 0 ? b : a;
        const ssize_t n = recv(from, buffer, sizeof(buffer), 0);
        // The end of one direction ends both; there is no half-closed state.
        if (n <= 0 || !WriteAll(to, buffer, static_cast<std::size_t>(n))) {
          return;
        }
      }
    }
  }

  void Serve() {
    while (!stopping) {
      pollfd pfd{listen_fd, POLLIN, 0};
      if (poll(&pfd, 1, 50) <= 0) {
        continue;
      }
      const int client = accept(listen_fd, nullptr, nullptr);
      if (client < 0) {
        continue;
      }
      const int upstream = Handshake(client);
      if (upstream >= 0) {
        // Counted before the relaying, so a test sees the connection while it is still open;
        // failed handshakes do not count.
        ++relayed;
        Relay(client, upstream);
        close(upstream);
      }
      close(client);
    }
  }
};

Socks5Server::Socks5Server(std::string user, std::string password)
    : impl_(std::make_unique<Impl>()) {
  impl_->user = std::move(user);
  impl_->password = std::move(password);
  impl_->listen_fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is still zero here, so the system picks a free port, which getsockname reads back
  // below.
  if (impl_->listen_fd < 0 ||
      bind(impl_->listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(impl_->listen_fd, 4) != 0) {
    throw std::runtime_error("Socks5Server: cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof(addr);
  getsockname(impl_->listen_fd, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->port = ntohs(addr.sin_port);
  impl_->thread = std::thread([this] { impl_->Serve(); });
}

Socks5Server::~Socks5Server() {
  // The order matters: the flag ends the loops, the join waits for them, and only then may the
  // descriptor close, since Serve polls it until it returns.
  impl_->stopping = true;
  impl_->thread.join();
  close(impl_->listen_fd);
}

int Socks5Server::port() const { return impl_->port; }
int Socks5Server::connections_relayed() const { return impl_->relayed; }

}  // namespace testing_support
