#pragma once

#include "net/crypt_string.h"
#include "net/proxy_sockets.h"
#include "net/socket_address.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace net {

// Whether the stream must, may or must not switch to TLS with STARTTLS.
enum TlsOptions { TLS_DISABLED = 0, TLS_ENABLED = 1, TLS_REQUIRED = 2 };

// Everything an XMPP log-in needs. A plain value: built on the user-interface thread and
// posted to the talk thread as a copy.
class XmppClientSettings {
 public:
  void set_user(const std::string& user) { user_ = user; }
  void set_host(const std::string& host) { host_ = host; }
  void set_pass(const CryptString& pass) { pass_ = pass; }
  void set_auth_cookie(const std::string& cookie) { auth_cookie_ = cookie; }
  void set_resource(const std::string& resource) { resource_ = resource; }
  void set_use_tls(TlsOptions use_tls) { use_tls_ = use_tls; }
  void set_server(const SocketAddress& server) { server_ = server; }
  void set_allow_plain(bool allow) { allow_plain_ = allow; }
  // A prefix the server uses on the stream without declaring it, and the namespace it reads as.
  void add_stream_prefix(const std::string& prefix, const std::string& ns) {
    stream_prefixes_.emplace_back(prefix, ns);
  }
  void set_proxy(ProxyType proxy) { proxy_ = proxy; }
  void set_proxy_host(const std::string& host) { proxy_host_ = host; }
  void set_proxy_port(int port) { proxy_port_ = port; }
  void set_use_proxy_auth(bool use) { use_proxy_auth_ = use; }
  void set_proxy_user(const std::string& user) { proxy_user_ = user; }
  void set_proxy_pass(const CryptString& pass) { proxy_pass_ = pass; }
  // How long a request for a sign of life (an acknowledgement, a ping) may go unanswered, with
  // nothing at all arriving, before the link counts as dead; and how long the stream may be
  // silent before such a request goes out.
  void set_answer_timeout(std::chrono::milliseconds timeout) { answer_timeout_ = timeout; }
  void set_idle_probe(std::chrono::milliseconds silence) { idle_probe_ = silence; }

  [[nodiscard]] const std::string& user() const { return user_; }
  [[nodiscard]] const std::string& host() const { return host_; }  // the XMPP domain
  [[nodiscard]] const CryptString& pass() const { return pass_; }
  [[nodiscard]] const std::string& auth_cookie() const { return auth_cookie_; }
  [[nodiscard]] const std::string& resource() const { return resource_; }
  [[nodiscard]] TlsOptions use_tls() const { return use_tls_; }
  [[nodiscard]] const SocketAddress& server() const { return server_; }  // what is dialled
  [[nodiscard]] bool allow_plain() const { return allow_plain_; }
  [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& stream_prefixes() const {
    return stream_prefixes_;
  }
  [[nodiscard]] ProxyType proxy() const { return proxy_; }
  [[nodiscard]] const std::string& proxy_host() const { return proxy_host_; }
  [[nodiscard]] int proxy_port() const { return proxy_port_; }
  [[nodiscard]] bool use_proxy_auth() const { return use_proxy_auth_; }
  [[nodiscard]] const std::string& proxy_user() const { return proxy_user_; }
  [[nodiscard]] const CryptString& proxy_pass() const { return proxy_pass_; }
  [[nodiscard]] std::chrono::milliseconds answer_timeout() const { return answer_timeout_; }
  [[nodiscard]] std::chrono::milliseconds idle_probe() const { return idle_probe_; }

 private:
  std::string user_;
  std::string host_;
  CryptString pass_;
  std::string auth_cookie_;
  std::string resource_;
  TlsOptions use_tls_ = TLS_REQUIRED;  // credentials never go out over a clear stream
  SocketAddress server_;
  bool allow_plain_ = false;
  std::vector<std::pair<std::string, std::string>> stream_prefixes_;
  ProxyType proxy_ = PROXY_NONE;
  std::string proxy_host_;
  int proxy_port_ = 0;
  bool use_proxy_auth_ = false;
  std::string proxy_user_;
  CryptString proxy_pass_;
  std::chrono::milliseconds answer_timeout_{6000};
  std::chrono::milliseconds idle_probe_{30000};
};

}  // namespace net
