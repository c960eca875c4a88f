#pragma once

#include "net/buffered_read_adapter.h"
#include "net/crypt_string.h"
#include "net/socket_address.h"

#include <memory>
#include <string>

namespace net {

// The kinds of proxy the log-in settings name.
enum ProxyType { PROXY_NONE = 0, PROXY_HTTPS = 1, PROXY_SOCKS5 = 2 };

// What both proxy sockets share: Connect() dials the proxy, a handshake of the subclass's own
// runs in clear, and once the tunnel is open everything passes through. Until then
// GetState() answers CS_CONNECTING, and the connect event means: the tunnel is open.
class ProxySocket : public BufferedReadAdapter {
 public:
  ~ProxySocket() override;

  int Connect(const SocketAddress& address) override;
  [[nodiscard]] SocketAddress GetRemoteAddress() const override { return destination_; }
  [[nodiscard]] ConnState GetState() const override;

 protected:
  ProxySocket(std::unique_ptr<AsyncSocket> socket, SocketAddress proxy, std::string user,
              CryptString password);

  // The proxy took the TCP connection: send the first handshake message.
  virtual void StartHandshake() = 0;
  // The handshake is done: pass through from now on, and raise the connect event (whose
  // handler may destroy this socket: call it last).
  void OpenTunnel();

  void OnConnectEvent(AsyncSocket* socket) override;

  [[nodiscard]] const SocketAddress& proxy() const { return proxy_; }
  [[nodiscard]] const std::string& user() const { return user_; }
  [[nodiscard]] const CryptString& password() const { return password_; }
  [[nodiscard]] const SocketAddress& destination() const { return destination_; }

 private:
  SocketAddress proxy_;
  std::string user_;
  CryptString password_;
  SocketAddress destination_;
  bool handshaking_ = false;
};

// A tunnel through an HTTP proxy (CONNECT), with Basic authentication when a user name is
// given; the destination is asked for by host name when the address has one. A 407 answer
// closes with kErrorProxyAuth (so does 401, which some proxies send instead), any other
// refusal with kErrorProxyRefused.
class AsyncHttpsProxySocket final : public ProxySocket {
 public:
  AsyncHttpsProxySocket(std::unique_ptr<AsyncSocket> socket, std::string user_agent,
                        SocketAddress proxy, std::string user, CryptString password);
  ~AsyncHttpsProxySocket() override;

 protected:
  void StartHandshake() override;
  void ProcessInput(std::string* buffer) override;

 private:
  std::string user_agent_;
};

// A tunnel through a SOCKS5 proxy (RFC 1928), with user name and password authentication
// (RFC 1929) when a user name is given. Refused credentials close with kErrorProxyAuth, a
// refused destination with kErrorProxyRefused.
class AsyncSocksProxySocket final : public ProxySocket {
 public:
  AsyncSocksProxySocket(std::unique_ptr<AsyncSocket> socket, SocketAddress proxy, std::string user,
                        CryptString password);
  ~AsyncSocksProxySocket() override;

 protected:
  void StartHandshake() override;
  void ProcessInput(std::string* buffer) override;

 private:
  enum class State { kHello, kAuth, kConnect };
  void SendConnectRequest();

  State state_ = State::kHello;
};

}  // namespace net
