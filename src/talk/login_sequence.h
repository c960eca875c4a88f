#pragma once

#include "net/xmpp_client_settings.h"
#include "talk/address_rotation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jwbase {
class ConfigImpl;
}

namespace jwtalk {

// The log-in bookkeeping of the talk pump: the retry modes, the resolved addresses, the
// rotation over the service's networks and the proxy fallback. It decides; the pump posts
// what it asks for to the talk thread. UI thread.
class LoginSequence {
 public:
  enum RetryMode : int32_t { RETRY_NONE = 0, RETRY_SERVER = 1, RETRY_DOMAIN = 2, RETRY_PROXY = 3 };

  // What the sequence asks of the pump.
  struct Requests {
    std::function<void(const net::XmppClientSettings&)> login;  // message 6
    // A ResolveData (or, with `whole_domain`, a ResolveWholeData) for the host (message 4).
    std::function<void(const std::string& host, bool whole_domain)> resolve;
    std::function<void()> disconnect;   // MSG_DISCONNECT
    std::function<void()> clear_error;  // the pump's last error becomes (0, 0)
  };

  // `random` picks the rotation start (the C library's rand() when empty).
  LoginSequence(const jwbase::ConfigImpl& config, Requests requests,
                std::function<unsigned()> random = {});
  ~LoginSequence();

  // Takes the settings; starts a sequence unless one is under way.
  void Login(const net::XmppClientSettings& settings);
  // One attempt in the current mode; true when it posted a log-in or a resolution.
  bool DoLogin();
  // After a close with the socket error; `online`: the session had signed on. True when a
  // further attempt (or resolution) was started.
  bool RetryLogin(bool online);
  // A resolution came back (ResolveData or, with `whole_domain`, ResolveWholeData).
  void OnResolved(const std::string& host, const std::vector<std::string>& addresses,
                  bool whole_domain, bool online);
  // The engine opened: the next log-in starts with the address that worked.
  void OnOpen();
  // The sequence is over (a close without retry, or an abort).
  void Reset() { retry_mode_ = RETRY_NONE; }

  [[nodiscard]] int32_t retry_mode() const { return retry_mode_; }
  [[nodiscard]] int32_t attempt_count() const { return attempt_count_; }
  [[nodiscard]] uint32_t rotation_start() const { return rotation_start_; }
  [[nodiscard]] const std::vector<std::string>& resolved() const { return resolved_; }
  [[nodiscard]] const std::string& resolve_host() const { return resolve_host_; }
  [[nodiscard]] const net::XmppClientSettings& settings() const { return settings_; }

 private:
  void Resolve(const std::string& host, bool whole_domain);
  [[nodiscard]] std::size_t AddressIndex() const;

  const jwbase::ConfigImpl& config_;
  Requests requests_;
  std::function<unsigned()> random_;
  std::unique_ptr<AddressRotation> rotation_;
  std::string resolve_host_;
  std::vector<std::string> resolved_;
  int32_t retry_mode_ = RETRY_NONE;
  uint32_t rotation_start_ = 0;
  int32_t attempt_count_ = 0;
  net::XmppClientSettings settings_;
};

}  // namespace jwtalk
