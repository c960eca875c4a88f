/*
 * Runs a TCP connection on a thread's Boost.Asio loop and turns completed waits into socket
 * signals. Connect goes through the resolver when the address has no number, then OnConnected
 * starts the first read wait and raises the connect event. From there Send and Recv work directly
 * on the non-blocking socket and arm the next wait, each of which yields at most one event. The
 * pending callbacks share the Impl with the socket object but hold it weakly, so one that runs
 * after the object's destruction finds nothing and returns.
 */
#include "net/async_tcp_socket.h"

#include "net/io_context_access.h"
#include "net/thread.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <cerrno>

namespace net {

namespace asio = boost::asio;
using asio::ip::tcp;

// Has to be held by a shared_ptr: weak_from_this gives the callbacks an empty pointer otherwise,
// and no event would arrive.
struct AsyncTcpSocket::Impl : std::enable_shared_from_this<Impl> {
  Impl(AsyncTcpSocket* o, asio::io_context& io) : owner(o), socket(io), resolver(io) {}

  AsyncTcpSocket* owner;  // valid while this Impl is owned by it
  tcp::socket socket;
  tcp::resolver resolver;
  ConnState state = CS_CLOSED;
  int error = 0;
  bool read_armed = false;
  bool write_armed = false;

  // Resolver failures have categories of their own, whose numbers could be mistaken for errno
  // values, so they share one code. A zero value becomes EIO, because code 0 in a close event
  // means an orderly end.
  static int ErrorOf(const boost::system::error_code& ec) {
    if (ec.category() == asio::error::get_netdb_category() ||
        ec.category() == asio::error::get_addrinfo_category()) {
      return kErrorHostNotFound;
    }
    return ec.value() != 0 ? ec.value() : EIO;
  }

  // Raises the close event at once, so it is for loop callbacks; Send and Recv use PostClose.
  // State and error are set first, for the handler to read.
  void Fail(int code) {
    boost::system::error_code ignored;
    socket.close(ignored);
    state = CS_CLOSED;
    error = code;
    owner->SignalCloseEvent(owner, code);  // the owner may be gone after this
  }

  // Reports the end of the stream (code 0) or a failure from the loop, not from inside the
  // caller's Recv or Send.
  void PostClose(int code) {
    // Set before the event is delivered, so that a further Send or Recv fails with ENOTCONN in the
    // meantime. Such a call overwrites `error`, which is why the callback carries its own copy of
    // the code.
    state = CS_CLOSED;
    error = code;
    asio::post(socket.get_executor(), [weak = weak_from_this(), code] {
      if (auto self = weak.lock()) {
        boost::system::error_code ignored;
        self->socket.close(ignored);
        self->owner->SignalCloseEvent(self->owner, code);
      }
    });
  }

  void OnConnected(const boost::system::error_code& ec) {
    if (ec) {
      Fail(ErrorOf(ec));
      return;
    }
    boost::system::error_code ignored;
    // Send and Recv use synchronous calls, which would otherwise block the loop until the socket
    // is ready.
    socket.non_blocking(true, ignored);
    // Small writes go out at once instead of being held back to be joined with later ones.
    socket.set_option(tcp::no_delay(true), ignored);
    state = CS_CONNECTED;
    // Comes before the signal, whose handler may destroy the socket; ArmRead itself needs the
    // state to be CS_CONNECTED already.
    ArmRead();
    owner->SignalConnectEvent(owner);
  }

  // At most one read wait is pending at a time. The wait reads nothing: it completes when data,
  // the end of the stream or an error is there for Recv to pick up.
  void ArmRead() {
    if (read_armed || state != CS_CONNECTED) {
      return;
    }
    read_armed = true;
    socket.async_wait(tcp::socket::wait_read,
                      [weak = weak_from_this()](const boost::system::error_code& ec) {
                        auto self = weak.lock();
                        if (!self || ec == asio::error::operation_aborted) {
                          return;
                        }
                        // Cleared before the signal, so that a Recv in the handler can arm the
                        // next wait. A handler that does not call Recv gets no further read event.
                        self->read_armed = false;
                        if (self->state != CS_CONNECTED) {
                          return;
                        }
                        if (ec) {
                          self->Fail(ErrorOf(ec));
                          return;
                        }
                        self->owner->SignalReadEvent(self->owner);
                      });
  }

  // Armed only by a Send that would block. A fresh connection therefore raises no write event; the
  // connect event is the cue to start sending.
  void ArmWrite() {
    if (write_armed || state != CS_CONNECTED) {
      return;
    }
    write_armed = true;
    socket.async_wait(tcp::socket::wait_write,
                      [weak = weak_from_this()](const boost::system::error_code& ec) {
                        auto self = weak.lock();
                        if (!self || ec == asio::error::operation_aborted) {
                          return;
                        }
                        self->write_armed = false;
                        if (self->state == CS_CONNECTED && !ec) {
                          self->owner->SignalWriteEvent(self->owner);
                        }
                      });
  }
};

AsyncTcpSocket::AsyncTcpSocket(Thread* thread)
    : impl_(std::make_shared<Impl>(this, IoContextOf(*thread))) {}

AsyncTcpSocket::~AsyncTcpSocket() {
  boost::system::error_code ignored;
  impl_->resolver.cancel();
  impl_->socket.close(ignored);
}

SocketAddress AsyncTcpSocket::GetLocalAddress() const {
  boost::system::error_code ec;
  const auto endpoint = impl_->socket.local_endpoint(ec);
  if (ec || !endpoint.address().is_v4()) {
    return {};
  }
  return SocketAddress(endpoint.address().to_v4().to_uint(), endpoint.port());
}

SocketAddress AsyncTcpSocket::GetRemoteAddress() const {
  boost::system::error_code ec;
  const auto endpoint = impl_->socket.remote_endpoint(ec);
  if (ec || !endpoint.address().is_v4()) {
    return {};
  }
  return SocketAddress(endpoint.address().to_v4().to_uint(), endpoint.port());
}

int AsyncTcpSocket::Connect(const SocketAddress& address) {
  if (impl_->state != CS_CLOSED) {
    impl_->error = EALREADY;
    return -1;
  }
  // Ports 1 to 65535 pass; a larger one would be cut by the cast to 16 bits below, 65537 becoming
  // 1.
  if (address.IsNil() || address.port() <= 0 || address.port() > 65535) {
    impl_->error = EINVAL;
    return -1;
  }
  impl_->state = CS_CONNECTING;
  impl_->error = 0;
  std::weak_ptr<Impl> weak = impl_;
  // A known number skips the resolver; 0 means that only the host name is there to go by.
  if (address.ip() != 0) {
    const tcp::endpoint endpoint(asio::ip::address_v4(address.ip()),
                                 static_cast<unsigned short>(address.port()));
    impl_->socket.async_connect(endpoint, [weak](const boost::system::error_code& ec) {
      if (auto self = weak.lock(); self && ec != asio::error::operation_aborted) {
        self->OnConnected(ec);
      }
    });
    return 0;
  }
  impl_->resolver.async_resolve(
      tcp::v4(), address.hostname(), std::to_string(address.port()),
      [weak](const boost::system::error_code& ec, const tcp::resolver::results_type& results) {
        auto self = weak.lock();
        if (!self || ec == asio::error::operation_aborted) {
          return;
        }
        if (ec) {
          self->Fail(Impl::ErrorOf(ec));
          return;
        }
        // Tries the resolved addresses in turn until one connects, so OnConnected sees an error
        // only after they have all failed.
        asio::async_connect(self->socket, results,
                            [weak](const boost::system::error_code& ec2, const tcp::endpoint&) {
                              if (auto again = weak.lock();
                                  again && ec2 != asio::error::operation_aborted) {
                                again->OnConnected(ec2);
                              }
                            });
      });
  return 0;
}

int AsyncTcpSocket::Send(const void* data, std::size_t len) {
  if (impl_->state != CS_CONNECTED) {
    impl_->error = ENOTCONN;
    return -1;
  }
  boost::system::error_code ec;
  // May take fewer bytes than given; the caller sends the rest. Only a Send that returns -1 with
  // EWOULDBLOCK leads to a write event, so keep sending until then.
  const std::size_t sent = impl_->socket.write_some(asio::buffer(data, len), ec);
  if (ec == asio::error::would_block || ec == asio::error::try_again) {
    impl_->error = EWOULDBLOCK;
    impl_->ArmWrite();
    return -1;
  }
  if (ec) {
    impl_->PostClose(Impl::ErrorOf(ec));
    return -1;
  }
  return static_cast<int>(sent);
}

int AsyncTcpSocket::Recv(void* buffer, std::size_t len) {
  if (impl_->state != CS_CONNECTED) {
    impl_->error = ENOTCONN;
    return -1;
  }
  boost::system::error_code ec;
  const std::size_t got = impl_->socket.read_some(asio::buffer(buffer, len), ec);
  if (ec == asio::error::would_block || ec == asio::error::try_again) {
    impl_->error = EWOULDBLOCK;
    impl_->ArmRead();
    return -1;
  }
  if (ec == asio::error::eof) {
    impl_->PostClose(0);
    return 0;
  }
  if (ec) {
    impl_->PostClose(Impl::ErrorOf(ec));
    return -1;
  }
  // Bytes may be left in the system's buffer; the new wait then completes promptly, and a caller
  // that reads only a part gets another event.
  impl_->ArmRead();
  return static_cast<int>(got);
}

// Cancelled operations end with operation_aborted, which the callbacks drop without raising an
// event.
int AsyncTcpSocket::Close() {
  boost::system::error_code ignored;
  impl_->resolver.cancel();
  impl_->socket.close(ignored);
  impl_->state = CS_CLOSED;
  return 0;
}

int AsyncTcpSocket::GetError() const { return impl_->error; }
void AsyncTcpSocket::SetError(int error) { impl_->error = error; }
AsyncSocket::ConnState AsyncTcpSocket::GetState() const { return impl_->state; }

std::unique_ptr<AsyncSocket> Thread::CreateAsyncSocket() {
  return std::make_unique<AsyncTcpSocket>(this);
}

}  // namespace net
