/*
 * Passes bytes between loopback clients and a target port, and breaks the links on request. One
 * worker thread runs Run and owns the connection pairs; Reset, Cut, Freeze and Refuse set a flag
 * under mutex_ and wait on applied_ until the worker has cleared it. Each round of Run applies the
 * flags first, then polls for up to 20 ms, copies data and accepts. Listen differs in that it
 * opens the new listener on the caller's own thread.
 */
#include "resetting_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <tuple>
#include <utility>
#include <vector>

namespace talk_test {

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Lingering switched on with a time of zero makes close drop unsent data and send a reset instead
// of the normal end of stream.
void CloseWithReset(int fd) {
  const linger hard{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
  close(fd);
}

}  // namespace

// The listener is opened before the thread starts, so port() is valid once the constructor returns
// and the first round already has something to poll.
ResettingRelay::ResettingRelay(int target_port) : target_port_(target_port) {
  OpenListener();
  thread_ = std::thread([this] { Run(); });
}

// Run sees stop_ at the start of its next round and closes the pairs on its way out. The listener
// is closed here, after the join, when the worker can no longer be polling it.
ResettingRelay::~ResettingRelay() {
  stop_ = true;
  thread_.join();
  std::lock_guard lock(mutex_);
  if (listener_ >= 0) {
    close(listener_);
  }
}

void ResettingRelay::OpenListener() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  // On the first call port_ is 0, so the system picks a free port, which getsockname reads back
  // below. Later calls bind that same port again, and SO_REUSEADDR keeps old connections in
  // TIME_WAIT from preventing it.
  sockaddr_in address = Loopback(port_);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  listen(fd, 8);
  socklen_t len = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &len);
  port_ = ntohs(address.sin_port);
  std::lock_guard lock(mutex_);
  listener_ = fd;
}

void ResettingRelay::Reset() { Request(reset_pending_); }

void ResettingRelay::Cut() { Request(cut_pending_); }

void ResettingRelay::Freeze() { Request(freeze_pending_); }

void ResettingRelay::Refuse() { Request(refuse_pending_); }

void ResettingRelay::Request(bool& pending) {
  std::unique_lock lock(mutex_);
  // The wait releases mutex_, which the worker needs to apply the change. It ends when the flag is
  // cleared, when the relay is stopping, or after two seconds.
  pending = true;
  // Applied before the call returns: bytes written after it already meet the new state.
  applied_.wait_for(lock, std::chrono::seconds(2), [&] { return !pending || stop_; });
}

void ResettingRelay::Listen() { OpenListener(); }

void ResettingRelay::Run() {
  struct Pair {
    int client;
    int server;
    bool frozen;  // what arrives is dropped
  };
  std::vector<Pair> pairs;
  std::array<char, 16384> buffer{};
  while (!stop_) {
    // Copied under the lock so that poll and accept can run without it. When nothing is listening
    // it stays -1, which poll ignores, and slot 0 still keeps its place in fds.
    int listener = -1;
    {
      std::lock_guard lock(mutex_);
      if (reset_pending_ || cut_pending_) {
        for (const Pair& pair : pairs) {
          CloseWithReset(pair.client);
          CloseWithReset(pair.server);
        }
        pairs.clear();
        cut_pending_ = false;
      }
      if (freeze_pending_) {
        for (Pair& pair : pairs) {
          pair.frozen = true;
        }
        freeze_pending_ = false;
      }
      if ((reset_pending_ || refuse_pending_) && listener_ >= 0) {
        close(listener_);
        listener_ = -1;
      }
      // Cleared this late because a reset is used twice above: once for the pairs and once for the
      // listener.
      reset_pending_ = false;
      refuse_pending_ = false;
      listener = listener_;
    }
    applied_.notify_all();
    std::vector<pollfd> fds;
    fds.push_back({listener, POLLIN, 0});
    for (const Pair& pair : pairs) {
      fds.push_back({pair.client, POLLIN, 0});
      fds.push_back({pair.server, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), /*timeout_ms=*/20) <= 0) {
      continue;
    }
    // Slot 0 is the listener, so pair i sits at 1 + 2i and 2 + 2i; pair 1 has slots 3 and 4. When
    // a pair goes, its two slots are erased as well and i stays put, so the indexes still agree
    // for the pair that moves down.
    for (std::size_t i = 0; i < pairs.size();) {
      const auto [client, server, frozen] = pairs[i];
      bool gone = false;
      for (auto [from, to, revents] : {std::tuple{client, server, fds[1 + 2 * i].revents},
                                       std::tuple{server, client, fds[2 + 2 * i].revents}}) {
        if (gone || revents == 0) {
          continue;
        }
        // A frozen pair is still read, so its data is discarded rather than left to fill the
        // sender's buffers. End of stream or an error on one side closes both, frozen or not.
        const ssize_t got = read(from, buffer.data(), buffer.size());
        gone =
            got <= 0 || (!frozen && write(to, buffer.data(), static_cast<std::size_t>(got)) != got);
      }
      if (gone) {
        close(client);
        close(server);
        pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
        fds.erase(fds.begin() + 1 + static_cast<std::ptrdiff_t>(2 * i),
                  fds.begin() + 3 + static_cast<std::ptrdiff_t>(2 * i));
      } else {
        ++i;
      }
    }
    // Accepted last: the poll above did not cover the new pair.
    if (listener >= 0 && (fds[0].revents & POLLIN) != 0) {
      const int client = accept(listener, nullptr, nullptr);
      const int server = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in target = Loopback(target_port_);
      // If the target refuses, the client has already been accepted, so it sees its connection
      // close, and accepted_ does not count it.
      if (client >= 0 &&
          connect(server, reinterpret_cast<sockaddr*>(&target), sizeof(target)) == 0) {
        pairs.push_back({client, server, false});
        ++accepted_;
      } else {
        close(server);
        if (client >= 0) {
          close(client);
        }
      }
    }
  }
  for (const Pair& pair : pairs) {
    close(pair.client);
    close(pair.server);
  }
}

}  // namespace talk_test
