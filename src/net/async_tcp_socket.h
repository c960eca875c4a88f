#pragma once

#include "net/async_socket.h"

#include <memory>

namespace net {

class Thread;

// A TCP socket on a net::Thread's loop. A host name in the address is resolved (IPv4) before
// connecting. Create it, use it and destroy it on that thread, before the thread goes.
class AsyncTcpSocket final : public AsyncSocket {
 public:
  explicit AsyncTcpSocket(Thread* thread);
  ~AsyncTcpSocket() override;

  [[nodiscard]] SocketAddress GetLocalAddress() const override;
  [[nodiscard]] SocketAddress GetRemoteAddress() const override;
  int Connect(const SocketAddress& address) override;
  int Send(const void* data, std::size_t len) override;
  int Recv(void* buffer, std::size_t len) override;
  int Close() override;
  [[nodiscard]] int GetError() const override;
  void SetError(int error) override;
  [[nodiscard]] ConnState GetState() const override;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;  // shared with the loop's pending callbacks, which hold it weakly
};

}  // namespace net
