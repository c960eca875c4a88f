#include "talk/xmpp_socket.h"

#include "net/logging.h"
#include "net/proxy_sockets.h"
#include "net/ssl_adapter.h"
#include "net/thread.h"

#include <cerrno>

namespace jwtalk {

namespace {

constexpr char kProxyUserAgent[] = "jwp";

// The errors with which the system refuses to make a socket at all.
bool IsCreateError(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM ||
         error == EACCES || error == EAFNOSUPPORT;
}

}  // namespace

XmppSocket::XmppSocket(bool tls, const net::XmppClientSettings& settings) {
  net::LogLine(net::LogSeverity::kInfo) << "XmppSocket::XmppSocket CreateAsyncSocket";
  // The system's socket itself is made when the connection is dialled; a refusal comes back
  // as the close event of that attempt.
  std::unique_ptr<net::AsyncSocket> stack = net::Thread::Current()->CreateAsyncSocket();
  tls_enabled_ = tls;
  if (tls) {
    auto adapter = std::make_unique<net::SSLAdapter>(std::move(stack));
    tls_ = adapter.get();
    stack = std::move(adapter);
  }
  const net::SocketAddress proxy(settings.proxy_host(), settings.proxy_port());
  if (settings.proxy() == net::PROXY_HTTPS) {
    stack = std::make_unique<net::AsyncHttpsProxySocket>(
        std::move(stack), kProxyUserAgent, proxy, settings.proxy_user(), settings.proxy_pass());
  } else if (settings.proxy() != net::PROXY_NONE) {
    stack = std::make_unique<net::AsyncSocksProxySocket>(
        std::move(stack), proxy, settings.proxy_user(), settings.proxy_pass());
  }
  socket_ = std::move(stack);
  socket_->SignalReadEvent.connect(this, &XmppSocket::OnReadEvent);
  socket_->SignalWriteEvent.connect(this, &XmppSocket::OnWriteEvent);
  socket_->SignalConnectEvent.connect(this, &XmppSocket::OnConnectEvent);
  socket_->SignalCloseEvent.connect(this, &XmppSocket::OnCloseEvent);
  state_ = STATE_CLOSED;
}

XmppSocket::~XmppSocket() { (void)Close(); }

bool XmppSocket::Connect(const net::SocketAddress& address) {
  if (!socket_) {
    return false;
  }
  if (socket_->Connect(address) == 0) {
    return true;
  }
  last_error_ = socket_->GetError();
  return net::IsBlockingError(last_error_);
}

bool XmppSocket::Read(char* data, std::size_t len, std::size_t* len_read) {
  if (!socket_) {
    return false;
  }
  const int got = socket_->Recv(data, len);
  if (got > 0) {
    *len_read = static_cast<std::size_t>(got);
    return true;
  }
  return false;
}

bool XmppSocket::Write(const char* data, std::size_t len) {
  if (write_buffer_.Length() + len > kMaxWriteBuffer) {
    net::LogLine(net::LogSeverity::kError)
        << "Send error: the peer takes nothing, " << write_buffer_.Length() << " bytes wait";
    CloseWithError(ENOBUFS);
    return false;
  }
  write_buffer_.WriteBytes(data, len);
  Flush();
  return true;
}

bool XmppSocket::Close() {
  // Open in clear, or with TLS negotiating or up: the stack closes all the same.
  if (state_ == STATE_CLOSED || !socket_ || socket_->Close() != 0) {
    return false;
  }
  state_ = STATE_CLOSED;
  write_buffer_.Consume(write_buffer_.Length());
  SignalClosed();
  return true;
}

void XmppSocket::CloseWithError(int error) {
  last_error_ = error;
  if (socket_) {
    (void)socket_->Close();
  }
  state_ = STATE_CLOSED;
  write_buffer_.Consume(write_buffer_.Length());
  SignalClosed();
}

bool XmppSocket::StartTls(const std::string& domain) {
  if (!tls_enabled_ || tls_ == nullptr) {
    return false;
  }
  if (tls_->StartSSL(domain) != 0) {
    return false;
  }
  state_ = STATE_TLS_CONNECTING;
  return true;
}

void XmppSocket::Flush() {
  if (!socket_) {
    return;
  }
  while (write_buffer_.Length() > 0) {
    const std::size_t pending = write_buffer_.Length();
    const int sent = socket_->Send(write_buffer_.Data(), pending);
    if (sent <= 0) {
      const int error = socket_->GetError();
      // A would-block is no failure: the rest simply waits. Of a failure, the bytes
      // themselves never reach the log.
      if (!net::IsBlockingError(error) && !send_error_logged_) {
        send_error_logged_ = true;
        net::LogLine(net::LogSeverity::kInfo)
            << "HTTP Send error, send info : [" << pending << "] Error code: " << error;
        net::LogLine(net::LogSeverity::kError) << "Send error: " << error;
      }
      return;  // the rest waits for the next write event
    }
    write_buffer_.Consume(static_cast<std::size_t>(sent));
  }
}

void XmppSocket::OnReadEvent(net::AsyncSocket* /*socket*/) { SignalRead(); }

void XmppSocket::OnWriteEvent(net::AsyncSocket* /*socket*/) { Flush(); }

void XmppSocket::OnConnectEvent(net::AsyncSocket* /*socket*/) {
  if (state_ == STATE_TLS_CONNECTING) {
    state_ = STATE_TLS_OPEN;
    SignalSSLConnected();
    Flush();
    return;
  }
  state_ = STATE_OPEN;
  SignalConnected();
}

void XmppSocket::OnCloseEvent(net::AsyncSocket* /*socket*/, int error) {
  if (state_ == STATE_CLOSED && IsCreateError(error)) {
    net::LogLine(net::LogSeverity::kInfo) << "talk_base.PhysicalSocket.Create Failed:" << error;
  }
  net::LogLine(net::LogSeverity::kError) << "XmppSocket closed, err:" << error;
  last_error_ = error;
  state_ = STATE_CLOSED;
  write_buffer_.Consume(write_buffer_.Length());
  SignalClosed();
}

}  // namespace jwtalk
