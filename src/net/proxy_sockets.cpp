/*
 * Reaches a destination through a proxy, by HTTP CONNECT or SOCKS5, behind the ordinary socket
 * interface. Connect() dials the proxy and keeps the real destination; once that link is up, input
 * is buffered and StartHandshake() sends the first request. ProcessInput() parses the replies,
 * waits for more bytes while one is incomplete, and ends in OpenTunnel() or Fail(). Until the
 * tunnel opens the socket reads as connecting, and its connect event is held back.
 */
#include "net/proxy_sockets.h"

#include "net/base64.h"
#include "net/byte_buffer.h"
#include "net/logging.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace net {

ProxySocket::ProxySocket(std::unique_ptr<AsyncSocket> socket, SocketAddress proxy, std::string user,
                         CryptString password)
    : BufferedReadAdapter(std::move(socket)),
      proxy_(std::move(proxy)),
      user_(std::move(user)),
      password_(std::move(password)) {}

ProxySocket::~ProxySocket() = default;

int ProxySocket::Connect(const SocketAddress& address) {
  destination_ = address;
  // Set before connecting, so that the inner connect event is taken as the proxy's and not as the
  // tunnel's.
  handshaking_ = true;
  return BufferedReadAdapter::Connect(proxy_);
}

AsyncSocket::ConnState ProxySocket::GetState() const {
  const ConnState inner_state = BufferedReadAdapter::GetState();
  // A closed inner socket shows as closed even during the handshake; an inner CS_CONNECTED shows
  // as CS_CONNECTING until the tunnel is open.
  return handshaking_ && inner_state != CS_CLOSED ? CS_CONNECTING : inner_state;
}

void ProxySocket::OnConnectEvent(AsyncSocket* socket) {
  if (!handshaking_) {
    BufferedReadAdapter::OnConnectEvent(socket);  // a TLS layer inside the tunnel is done
    return;
  }
  // Buffering starts before the request goes out, so the proxy's reply is kept from the socket's
  // user.
  BufferInput(true);
  StartHandshake();
}

void ProxySocket::OpenTunnel() {
  // The flag and the buffering are switched off before the signal, so a handler that checks the
  // state or starts the next layer at once finds an open tunnel.
  handshaking_ = false;
  BufferInput(false);
  SignalConnectEvent(this);
}

AsyncHttpsProxySocket::AsyncHttpsProxySocket(std::unique_ptr<AsyncSocket> socket,
                                             std::string user_agent, SocketAddress proxy,
                                             std::string user, CryptString password)
    : ProxySocket(std::move(socket), std::move(proxy), std::move(user), std::move(password)),
      user_agent_(std::move(user_agent)) {}

AsyncHttpsProxySocket::~AsyncHttpsProxySocket() = default;

void AsyncHttpsProxySocket::StartHandshake() {
  const std::string target =
      destination().HostAsString() + ":" + std::to_string(destination().port());
  // Host chat and port 5222 give "CONNECT chat:5222 HTTP/1.0"; the empty line added last ends the
  // request.
  std::string request = "CONNECT " + target + " HTTP/1.0\r\nHost: " + target + "\r\n";
  if (!user_agent_.empty()) {
    request += "User-Agent: " + user_agent_ + "\r\n";
  }
  if (!user().empty()) {
    request +=
        "Proxy-Authorization: Basic " + Base64Encode(user() + ":" + password().Reveal()) + "\r\n";
  }
  request += "\r\n";
  const bool sent = DirectSend(request);
  std::fill(request.begin(), request.end(), '\0');  // it holds the credentials
  if (!sent) {
    // Falls back to EPIPE when the socket recorded no error, so that Fail() is not given 0.
    Fail(GetError() != 0 ? GetError() : EPIPE);
  }
}

void AsyncHttpsProxySocket::ProcessInput(std::string* buffer) {
  const auto end = buffer->find("\r\n\r\n");
  if (end == std::string::npos) {
    return;  // the header is not complete yet
  }
  const std::string status_line = buffer->substr(0, buffer->find("\r\n"));
  // Only the header goes: "HTTP/1.0 200 OK" is 15 characters, so 19 are erased with the two line
  // ends. Bytes after it already belong to the tunnel and stay in the buffer.
  buffer->erase(0, end + 4);
  // "HTTP/1.x NNN reason"
  int code = 0;
  if (status_line.rfind("HTTP/", 0) == 0) {
    const auto space = status_line.find(' ');
    // There must be three characters after the space: in "HTTP/1.0 200" the space is at 8 and the
    // size is 12, just enough. A line that does not fit leaves the code at 0, reported below as a
    // protocol error.
    if (space != std::string::npos && status_line.size() >= space + 4) {
      code = std::atoi(status_line.substr(space + 1, 3).c_str());
    }
  }
  if (code >= 200 && code < 300) {
    OpenTunnel();
    return;
  }
  LogLine(LogSeverity::kWarning) << "HTTP proxy " << proxy().ToString()
                                 << " refused the tunnel: " << status_line;
  if (code == 407 || code == 401) {  // some proxies (tinyproxy) answer 401 where 407 is meant
    Fail(kErrorProxyAuth);
  } else if (code == 0) {
    Fail(kErrorProxyProtocol);
  } else {
    Fail(kErrorProxyRefused);
  }
}

namespace {

// Field values of the SOCKS5 protocol (RFC 1928).
constexpr uint8_t kSocksVersion = 5;
constexpr uint8_t kMethodNone = 0;
constexpr uint8_t kMethodUserPassword = 2;
constexpr uint8_t kCommandConnect = 1;
constexpr uint8_t kAddressIpv4 = 1;
constexpr uint8_t kAddressDomain = 3;
constexpr uint8_t kAddressIpv6 = 4;

}  // namespace

AsyncSocksProxySocket::AsyncSocksProxySocket(std::unique_ptr<AsyncSocket> socket,
                                             SocketAddress proxy, std::string user,
                                             CryptString password)
    : ProxySocket(std::move(socket), std::move(proxy), std::move(user), std::move(password)) {}

AsyncSocksProxySocket::~AsyncSocksProxySocket() = default;

void AsyncSocksProxySocket::StartHandshake() {
  ByteBuffer hello;
  hello.WriteUInt8(kSocksVersion);
  // Sends version, number of methods and the methods: 5 1 0 without a user name, 5 2 0 2 with one.
  // The proxy picks from these, so a password is not sent unless it asks for one.
  if (user().empty()) {
    hello.WriteUInt8(1);
    hello.WriteUInt8(kMethodNone);
  } else {
    hello.WriteUInt8(2);
    hello.WriteUInt8(kMethodNone);
    hello.WriteUInt8(kMethodUserPassword);
  }
  // Set before sending, so that the reply is parsed by the matching case below.
  state_ = State::kHello;
  if (!DirectSend(std::string(hello.View()))) {
    Fail(GetError() != 0 ? GetError() : EPIPE);
  }
}

// Asks for the destination once the proxy is content with the log-in. A host name is sent as it is
// and resolved by the proxy; its length takes one byte, hence the limit of 255. Host chat gives 5
// 1 0 3 4, the four letters and the port in two bytes. Without a name the IPv4 address is sent.
void AsyncSocksProxySocket::SendConnectRequest() {
  ByteBuffer request;
  request.WriteUInt8(kSocksVersion);
  request.WriteUInt8(kCommandConnect);
  request.WriteUInt8(0);
  if (!destination().hostname().empty() && destination().hostname().size() <= 255) {
    request.WriteUInt8(kAddressDomain);
    request.WriteUInt8(static_cast<uint8_t>(destination().hostname().size()));
    request.WriteString(destination().hostname());
  } else {
    request.WriteUInt8(kAddressIpv4);
    request.WriteUInt32(destination().ip());
  }
  request.WriteUInt16(static_cast<uint16_t>(destination().port()));
  state_ = State::kConnect;
  if (!DirectSend(std::string(request.View()))) {
    Fail(GetError() != 0 ? GetError() : EPIPE);
  }
}

void AsyncSocksProxySocket::ProcessInput(std::string* buffer) {
  // Reading from `in` does not consume *buffer; only erase() does. A return on a short reply
  // therefore loses nothing, and the next call parses it from its first byte.
  ByteBuffer in(*buffer);
  switch (state_) {
    case State::kHello: {
      uint8_t version = 0;
      uint8_t method = 0;
      if (!in.ReadUInt8(&version) || !in.ReadUInt8(&method)) {
        return;
      }
      buffer->erase(0, 2);
      if (version != kSocksVersion) {
        Fail(kErrorProxyProtocol);
        return;
      }
      if (method == kMethodNone) {
        SendConnectRequest();
        return;
      }
      // Also catches 255, the protocol's answer for no acceptable method. Both lengths must fit
      // the single bytes they are sent in below.
      if (method != kMethodUserPassword || user().empty() || user().size() > 255 ||
          password().size() > 255) {
        LogLine(LogSeverity::kWarning) << "SOCKS5 proxy " << proxy().ToString()
                                       << " accepts none of the offered log-in methods";
        Fail(kErrorProxyAuth);
        return;
      }
      // The log-in message (RFC 1929) is version, length, name, length, password: a name of 3
      // bytes and a password of 4 make 10 bytes.
      std::string auth;
      auth.push_back(1);  // version of the user name and password exchange
      auth.push_back(static_cast<char>(user().size()));
      auth += user();
      auth.push_back(static_cast<char>(password().size()));
      auth += password().Reveal();
      state_ = State::kAuth;
      const bool sent = DirectSend(auth);
      std::fill(auth.begin(), auth.end(), '\0');  // it holds the credentials
      if (!sent) {
        Fail(GetError() != 0 ? GetError() : EPIPE);
      }
      return;
    }
    case State::kAuth: {
      uint8_t version = 0;
      uint8_t status = 0;
      if (!in.ReadUInt8(&version) || !in.ReadUInt8(&status)) {
        return;
      }
      buffer->erase(0, 2);
      // Zero is the only status that means success.
      if (status != 0) {
        LogLine(LogSeverity::kWarning)
            << "SOCKS5 proxy " << proxy().ToString() << " refused the user name or password";
        Fail(kErrorProxyAuth);
        return;
      }
      SendConnectRequest();
      return;
    }
    // The reply is version, result, a reserved byte, address type, address and port. A refusal is
    // decided from the first four bytes, without waiting for the address.
    case State::kConnect: {
      uint8_t version = 0;
      uint8_t reply = 0;
      uint8_t reserved = 0;
      uint8_t type = 0;
      if (!in.ReadUInt8(&version) || !in.ReadUInt8(&reply) || !in.ReadUInt8(&reserved) ||
          !in.ReadUInt8(&type)) {
        return;
      }
      if (version != kSocksVersion) {
        Fail(kErrorProxyProtocol);
        return;
      }
      if (reply != 0) {
        LogLine(LogSeverity::kWarning) << "SOCKS5 proxy " << proxy().ToString()
                                       << " refused the destination, reply " << int{reply};
        Fail(kErrorProxyRefused);
        return;
      }
      // The address in the reply is not used, but its length must be known to find where the
      // tunnel's own data begins.
      std::size_t address_length = 0;
      if (type == kAddressIpv4) {
        address_length = 4;
      } else if (type == kAddressIpv6) {
        address_length = 16;
      } else if (type == kAddressDomain) {
        uint8_t length = 0;
        if (!in.ReadUInt8(&length)) {
          return;
        }
        // The length byte counts too: a name of 9 bytes takes 10.
        address_length = 1u + length;
      } else {
        Fail(kErrorProxyProtocol);
        return;
      }
      // Four leading bytes, the address and a two-byte port: 10 bytes for IPv4, 22 for IPv6.
      const std::size_t total = 4 + address_length + 2;
      if (buffer->size() < total) {
        return;
      }
      // Removes exactly the reply, so that data the destination has already sent stays in the
      // buffer when the tunnel opens.
      buffer->erase(0, total);
      OpenTunnel();
      return;
    }
  }
}

}  // namespace net
