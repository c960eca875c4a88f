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
// clear, TLS through the tunnel). What the socket does not take waits in a buffer for the next
// write event; a peer that stops reading for good fills it up to kMaxWriteBuffer, and then the
// stream closes with a socket error. Talk thread (the thread whose loop runs the socket).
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

  static constexpr std::size_t kMaxWriteBuffer = 4 * 1024 * 1024;

 private:
  void Flush();
  void OnReadEvent(net::AsyncSocket* socket);
  void OnWriteEvent(net::AsyncSocket* socket);
  void OnConnectEvent(net::AsyncSocket* socket);
  void OnCloseEvent(net::AsyncSocket* socket, int error);
  // Closes the socket stack and reports the stream closed.
  void CloseWithError(int error);

  std::unique_ptr<net::AsyncSocket> socket_;  // the outermost socket of the stack
  net::SSLAdapter* tls_ = nullptr;            // inside socket_, kept for StartTls
  State state_ = STATE_CLOSED;
  int last_error_ = 0;
  bool send_error_logged_ = false;  // "Send error" is written once per stream
  net::ByteBuffer write_buffer_;
  bool tls_enabled_ = false;
};

}  // namespace jwtalk
