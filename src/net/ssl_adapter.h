#pragma once

#include "net/async_socket.h"

#include <memory>
#include <string>
#include <string_view>

namespace net {

// TLS (OpenSSL) over another socket that it owns. Until StartSSL() it passes everything
// through. StartSSL() may come before the inner socket connects: the handshake then starts on
// its connect event. The peer certificate must chain to the system's trust store (or to the
// extra CA file) and must name the host given to StartSSL(); otherwise the handshake fails and
// the close event reports kErrorTlsUntrusted or kErrorTlsHostName. The adapter's own connect
// event means: the handshake is done. While it runs, GetState() answers CS_CONNECTING.
// Same thread rules as the socket it wraps.
class SSLAdapter final : public AsyncSocketAdapter {
 public:
  explicit SSLAdapter(std::unique_ptr<AsyncSocket> socket);
  ~SSLAdapter() override;  // defined in the .cpp, where Impl is complete

  // Begins TLS for `hostname` (sent as SNI, and the name the certificate must carry; a dotted
  // address is checked against the certificate's IP entries). 0, or -1 when TLS cannot start.
  int StartSSL(std::string_view hostname);

  // Any thread, before the adapters that need it are created: a PEM file of further trusted
  // roots (for a private server or a test); empty for none.
  static void SetExtraCaFile(std::string path);

  int Connect(const SocketAddress& address) override;
  int Send(const void* data, std::size_t len) override;
  int Recv(void* buffer, std::size_t len) override;
  int Close() override;
  [[nodiscard]] ConnState GetState() const override;

 protected:
  void OnConnectEvent(AsyncSocket* socket) override;
  void OnReadEvent(AsyncSocket* socket) override;
  void OnWriteEvent(AsyncSocket* socket) override;
  void OnCloseEvent(AsyncSocket* socket, int error) override;

 private:
  struct Impl;
  void BeginHandshake();
  void ContinueHandshake();
  void CollectOutput();  // ciphertext from OpenSSL into the pending output
  int SendPending();     // 0, or the inner socket's error
  bool FlushOutput();    // both; false (after Fail) when the inner socket failed
  void Fail(int code);

  std::unique_ptr<Impl> impl_;
};

}  // namespace net
