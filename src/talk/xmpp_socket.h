#pragma once

#include "net/async_socket.h"
#include "net/byte_buffer.h"
#include "net/xmpp_async_socket.h"
#include "net/xmpp_client_settings.h"

#include <memory>
#include <string>

namespace net {
class SSLAdapter;
}

namespace jwtalk {

// The byte stream under the XMPP client: a TCP socket, the TLS adapter around it and, when the
// settings name one, an HTTPS or SOCKS5 proxy socket outermost (the proxy handshake runs in
// clear, TLS through the tunnel). Writes never fail here: what the socket does not take waits
// in a buffer for the next write event. Talk thread (the thread whose loop runs the socket).
class XmppSocket final : public net::XmppAsyncSocket, public sigslot::has_slots<> {
 public:
  XmppSocket(bool tls, const net::XmppClientSettings& settings);
  ~XmppSocket() override;

  State state() override { return state_; }
  Error error() override { return last_error_ != 0 ? ERROR_WINSOCK : ERROR_NONE; }
  int GetError() override { return last_error_; }
  bool Connect(const net::SocketAddress& address) override;
  bool Read(char* data, std::size_t len, std::size_t* len_read) override;
  bool Write(const char* data, std::size_t len) override;
  bool Close() override;
  bool StartTls(const std::string& domain) override;

  // The error a stream whose socket could not be created reports (permission denied).
  static constexpr int kCreateFailedError = 13;  // EACCES

 private:
  void Flush();
  void OnReadEvent(net::AsyncSocket* socket);
  void OnWriteEvent(net::AsyncSocket* socket);
  void OnConnectEvent(net::AsyncSocket* socket);
  void OnCloseEvent(net::AsyncSocket* socket, int error);

  std::unique_ptr<net::AsyncSocket> socket_;  // the outermost socket of the stack
  net::SSLAdapter* tls_ = nullptr;            // inside socket_, kept for StartTls
  State state_ = STATE_CLOSED;
  bool create_failed_ = false;
  int last_error_ = 0;
  net::ByteBuffer write_buffer_;
  bool tls_enabled_ = false;
};

}  // namespace jwtalk
