#pragma once

#include "net/sigslot.h"
#include "net/socket_address.h"

#include <cstddef>
#include <string>

namespace net {

// The byte stream under an XmppClient: connect, read, write, STARTTLS and close, with events
// as signals. Its implementation stacks sockets (TCP, TLS, proxies). Talk thread.
class XmppAsyncSocket {
 public:
  enum State {
    STATE_CLOSED = 0,
    STATE_CLOSING = 1,
    STATE_CONNECTING = 2,
    STATE_OPEN = 3,
    STATE_TLS_CONNECTING = 4,
    STATE_TLS_OPEN = 5,
  };
  enum Error {
    ERROR_NONE = 0,
    ERROR_WINSOCK = 1,  // GetError() holds the socket's error code
    ERROR_DNS = 2,
    ERROR_WRONGSTATE = 3,
    ERROR_SSL = 4,
  };

  XmppAsyncSocket() = default;
  XmppAsyncSocket(const XmppAsyncSocket&) = delete;
  XmppAsyncSocket& operator=(const XmppAsyncSocket&) = delete;
  virtual ~XmppAsyncSocket() = default;

  [[nodiscard]] virtual State state() = 0;
  [[nodiscard]] virtual Error error() = 0;
  [[nodiscard]] virtual int GetError() = 0;

  virtual bool Connect(const SocketAddress& address) = 0;
  // True with the number of bytes read (more than 0); false when nothing is waiting.
  virtual bool Read(char* data, std::size_t len, std::size_t* len_read) = 0;
  virtual bool Write(const char* data, std::size_t len) = 0;
  virtual bool Close() = 0;
  // Begins TLS for `domain`: the certificate must name it.
  virtual bool StartTls(const std::string& domain) = 0;

  sigslot::signal0<> SignalConnected;
  sigslot::signal0<> SignalSSLConnected;
  sigslot::signal0<> SignalClosed;
  sigslot::signal0<> SignalRead;
  sigslot::signal0<> SignalError;
};

}  // namespace net
