#pragma once

#include "net/sigslot.h"
#include "net/socket_address.h"

#include <cstddef>
#include <memory>
#include <string>

namespace net {

// Error codes that sockets report besides the system's errno values (GetError() and the close
// event's code). The range stays clear of errno numbers.
enum SocketErrorCode : int {
  kErrorHostNotFound = 1001,   // the host name did not resolve
  kErrorTlsHandshake = 1010,   // TLS negotiation failed (protocol, alert, or the stream ended)
  kErrorTlsUntrusted = 1011,   // the peer certificate does not chain to a trusted root
  kErrorTlsHostName = 1012,    // the peer certificate does not name the host
  kErrorProxyAuth = 1020,      // the proxy refused the credentials (or wants some)
  kErrorProxyRefused = 1021,   // the proxy would not connect to the destination
  kErrorProxyProtocol = 1022,  // the proxy's answer was not understood
};

// A text for an error code of a socket (errno values included), for logs and error reports.
[[nodiscard]] std::string SocketErrorText(int code);
// The codes that mean "try again on the next event": EWOULDBLOCK, EAGAIN and EINPROGRESS.
[[nodiscard]] bool IsBlockingError(int code);

// A non-blocking stream socket whose readiness arrives as signals. Sockets stack: a TLS or
// proxy adapter wraps another socket and raises its own events. A failure after Connect() is
// reported as the close event with an error code; an orderly end by the peer as code 0.
// Lives on the thread whose loop delivers its events; all calls on that thread.
class AsyncSocket {
 public:
  enum ConnState { CS_CLOSED, CS_CONNECTING, CS_CONNECTED };

  AsyncSocket() = default;
  AsyncSocket(const AsyncSocket&) = delete;
  AsyncSocket& operator=(const AsyncSocket&) = delete;
  virtual ~AsyncSocket() = default;

  [[nodiscard]] virtual SocketAddress GetLocalAddress() const = 0;
  [[nodiscard]] virtual SocketAddress GetRemoteAddress() const = 0;
  // 0 when the connection is under way (the connect or close event follows), -1 otherwise.
  virtual int Connect(const SocketAddress& address) = 0;
  // Bytes taken, or -1 (GetError(); a blocking code means: wait for the write event).
  virtual int Send(const void* data, std::size_t len) = 0;
  // Bytes read, 0 when the stream ended, or -1 (a blocking code means: wait for the read
  // event).
  virtual int Recv(void* buffer, std::size_t len) = 0;
  // Closes without raising the close event.
  virtual int Close() = 0;
  [[nodiscard]] virtual int GetError() const = 0;
  virtual void SetError(int error) = 0;
  [[nodiscard]] virtual ConnState GetState() const = 0;

  sigslot::signal1<AsyncSocket*> SignalConnectEvent;
  sigslot::signal1<AsyncSocket*> SignalReadEvent;
  sigslot::signal1<AsyncSocket*> SignalWriteEvent;
  sigslot::signal2<AsyncSocket*, int> SignalCloseEvent;
};

// Wraps a socket that it owns and passes everything through; subclasses override the calls
// and the On...Event handlers that their protocol changes.
class AsyncSocketAdapter : public AsyncSocket, public sigslot::has_slots<> {
 public:
  explicit AsyncSocketAdapter(std::unique_ptr<AsyncSocket> socket);
  ~AsyncSocketAdapter() override;

  [[nodiscard]] SocketAddress GetLocalAddress() const override;
  [[nodiscard]] SocketAddress GetRemoteAddress() const override;
  int Connect(const SocketAddress& address) override;
  int Send(const void* data, std::size_t len) override;
  int Recv(void* buffer, std::size_t len) override;
  int Close() override;
  [[nodiscard]] int GetError() const override;
  void SetError(int error) override;
  [[nodiscard]] ConnState GetState() const override;

 protected:
  virtual void OnConnectEvent(AsyncSocket* socket);
  virtual void OnReadEvent(AsyncSocket* socket);
  virtual void OnWriteEvent(AsyncSocket* socket);
  virtual void OnCloseEvent(AsyncSocket* socket, int error);

  [[nodiscard]] AsyncSocket* inner() const { return socket_.get(); }

 private:
  std::unique_ptr<AsyncSocket> socket_;
};

}  // namespace net
