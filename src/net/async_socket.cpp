/*
 * Turns socket error codes into texts and passes calls and events through a stack of sockets.
 * Calls go down to the wrapped socket, whose error code and state serve the adapter too, as it
 * keeps none of its own. Events come up: the constructor hooks the handlers to the wrapped
 * socket's signals, and each handler raises the adapter's own signal.
 */
#include "net/async_socket.h"

#include <cerrno>
#include <cstring>

namespace net {

std::string SocketErrorText(int code) {
  switch (code) {
    case 0:
      return "no error";
    case kErrorHostNotFound:
      return "host name not found";
    case kErrorTlsHandshake:
      return "TLS negotiation failed";
    case kErrorTlsUntrusted:
      return "server certificate is not trusted";
    case kErrorTlsHostName:
      return "server certificate does not match the host name";
    case kErrorProxyAuth:
      return "proxy authentication failed";
    case kErrorProxyRefused:
      return "proxy refused the connection";
    case kErrorProxyProtocol:
      return "proxy answer not understood";
    default:
      return std::strerror(code);
  }
}

// EWOULDBLOCK and EAGAIN are one number on many systems, which comparisons allow but the case
// labels of a switch would not.
bool IsBlockingError(int code) {
  return code == EWOULDBLOCK || code == EAGAIN || code == EINPROGRESS;
}

// The socket must not be null. The handlers are virtual, so a subclass's override gets the inner
// event instead of the pass-through.
AsyncSocketAdapter::AsyncSocketAdapter(std::unique_ptr<AsyncSocket> socket)
    : socket_(std::move(socket)) {
  socket_->SignalConnectEvent.connect(this, &AsyncSocketAdapter::OnConnectEvent);
  socket_->SignalReadEvent.connect(this, &AsyncSocketAdapter::OnReadEvent);
  socket_->SignalWriteEvent.connect(this, &AsyncSocketAdapter::OnWriteEvent);
  socket_->SignalCloseEvent.connect(this, &AsyncSocketAdapter::OnCloseEvent);
}

AsyncSocketAdapter::~AsyncSocketAdapter() = default;

SocketAddress AsyncSocketAdapter::GetLocalAddress() const { return socket_->GetLocalAddress(); }
SocketAddress AsyncSocketAdapter::GetRemoteAddress() const { return socket_->GetRemoteAddress(); }
int AsyncSocketAdapter::Connect(const SocketAddress& address) { return socket_->Connect(address); }
int AsyncSocketAdapter::Send(const void* data, std::size_t len) { return socket_->Send(data, len); }
int AsyncSocketAdapter::Recv(void* buffer, std::size_t len) { return socket_->Recv(buffer, len); }
int AsyncSocketAdapter::Close() { return socket_->Close(); }
int AsyncSocketAdapter::GetError() const { return socket_->GetError(); }
void AsyncSocketAdapter::SetError(int error) { socket_->SetError(error); }
AsyncSocket::ConnState AsyncSocketAdapter::GetState() const { return socket_->GetState(); }

// The sender becomes the adapter, so a listener never has to deal with the socket below.
void AsyncSocketAdapter::OnConnectEvent(AsyncSocket*) { SignalConnectEvent(this); }
void AsyncSocketAdapter::OnReadEvent(AsyncSocket*) { SignalReadEvent(this); }
void AsyncSocketAdapter::OnWriteEvent(AsyncSocket*) { SignalWriteEvent(this); }
void AsyncSocketAdapter::OnCloseEvent(AsyncSocket*, int error) { SignalCloseEvent(this, error); }

}  // namespace net
