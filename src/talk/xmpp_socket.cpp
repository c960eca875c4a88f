#include "talk/xmpp_socket.h"

#include "net/logging.h"
#include "net/proxy_sockets.h"
#include "net/ssl_adapter.h"
#include "net/thread.h"

namespace jwtalk {

namespace {

constexpr char kProxyUserAgent[] = "jwp";

}  // namespace

XmppSocket::XmppSocket(bool tls, const net::XmppClientSettings& settings) {
  net::LogLine(net::LogSeverity::kInfo) << "XmppSocket::XmppSocket CreateAsyncSocket";
  std::unique_ptr<net::AsyncSocket> tcp = net::Thread::Current()->CreateAsyncSocket();
  tls_enabled_ = tls;
  if (!tcp) {
    net::LogLine(net::LogSeverity::kInfo) << "XmppSocket::XmppSocket CreateAsyncSocket Failed!";
    create_failed_ = true;
    last_error_ = kCreateFailedError;
    return;
  }
  std::unique_ptr<net::AsyncSocket> stack = std::move(tcp);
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

XmppSocket::~XmppSocket() {
  if (state_ == STATE_OPEN && socket_ && socket_->Close() == 0) {
    state_ = STATE_CLOSED;
    SignalClosed();
  }
}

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
  write_buffer_.WriteBytes(data, len);
  Flush();
  return true;
}

bool XmppSocket::Close() {
  if (state_ != STATE_OPEN || !socket_ || socket_->Close() != 0) {
    return false;
  }
  state_ = STATE_CLOSED;
  SignalClosed();
  return true;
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
    const int sent = socket_->Send(write_buffer_.Data(), write_buffer_.Length());
    if (sent <= 0) {
      const int error = socket_->GetError();
      if (!net::IsBlockingError(error)) {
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
  net::LogLine(net::LogSeverity::kError) << "XmppSocket closed, err:" << error;
  last_error_ = error;
  SignalClosed();
}

}  // namespace jwtalk
