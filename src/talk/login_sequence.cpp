/*
 * Chooses the address and proxy for each log-in to the service and decides what to try after a
 * failure. DoLogin picks the first mode and asks for a resolution; OnResolved stores the answer
 * and goes through RetryLogin, which makes the attempt or moves on. Failed server addresses lead
 * to the domain rotation, and that leads to the service's proxy unless the settings already name
 * one. retry_mode_, attempt_count_ and resolved_ are shared by these steps, so the mode has to be
 * set before a resolution is asked for.
 */
#include "talk/login_sequence.h"

#include "config/config_impl.h"
#include "net/logging.h"
#include "talk/talk_constants.h"

#include <algorithm>
#include <cstdlib>

namespace jwtalk {

namespace {

constexpr int kMaxRotationPasses = 4;
constexpr int32_t kMaxAttemptIndex = 1;  // at most two addresses in modes 1 and 3

}  // namespace

LoginSequence::LoginSequence(const jwbase::ConfigImpl& config, Requests requests,
                             std::function<unsigned()> random)
    : config_(config), requests_(std::move(requests)), random_(std::move(random)) {
  if (!random_) {
    random_ = [] { return static_cast<unsigned>(std::rand()); };
  }
}

LoginSequence::~LoginSequence() = default;

void LoginSequence::Login(const net::XmppClientSettings& settings) {
  settings_ = settings;
  if (retry_mode_ != RETRY_NONE) {
    return;  // a sequence is under way; its later attempts use the new settings
  }
  net::LogLine(net::LogSeverity::kInfo)
      << "Login as:" << settings_.user() << " proxy type:" << settings_.proxy();
  attempt_count_ = 0;
  // Another host gets one direct log-in. The mode stays RETRY_NONE, so RetryLogin answers false
  // after its close.
  if (settings_.host() != ChatServerDomain()) {
    requests_.login(settings_);
    return;
  }
  DoLogin();
}

// Walks the list in a circle: with three addresses and a start of 2, attempt 0 takes index 2 and
// attempt 1 takes index 0. resolved_ must not be empty, so callers compare the count first.
std::size_t LoginSequence::AddressIndex() const {
  return (static_cast<std::size_t>(rotation_start_) + static_cast<std::size_t>(attempt_count_)) %
         resolved_.size();
}

bool LoginSequence::DoLogin() {
  requests_.clear_error();
  net::LogLine(net::LogSeverity::kInfo) << "enter DoLogin retry:" << retry_mode_;
  const auto count = static_cast<int32_t>(resolved_.size());
  switch (retry_mode_) {
    case RETRY_NONE: {
      const bool echo = config_.GetBool(kEchoConfKey);
      resolved_.clear();
      attempt_count_ = 0;
      if (echo) {
        // Set before the request, because OnResolved continues through RetryLogin, which gives up
        // in RETRY_NONE.
        retry_mode_ = RETRY_DOMAIN;
        Resolve(ChatServerDomain(), /*whole_domain=*/true);
      } else {
        retry_mode_ = RETRY_SERVER;
        Resolve(settings_.server().HostAsString(), /*whole_domain=*/false);
      }
      return true;
    }
    case RETRY_SERVER: {
      if (attempt_count_ > kMaxAttemptIndex || attempt_count_ >= count || resolved_.empty()) {
        return false;
      }
      net::SocketAddress server;
      server.SetIP(resolved_[AddressIndex()]);
      server.SetPort(settings_.server().port());
      settings_.set_server(server);
      ++attempt_count_;
      break;
    }
    case RETRY_PROXY: {
      if (attempt_count_ > kMaxAttemptIndex || attempt_count_ >= count) {
        return false;
      }
      settings_.set_proxy_host(resolved_[AddressIndex()]);
      ++attempt_count_;
      settings_.set_proxy_port(ChatProxyPort());
      settings_.set_proxy(net::PROXY_HTTPS);
      // Earlier attempts may have left a bare IP as the server; the proxy is given the domain name
      // instead.
      settings_.set_server(net::SocketAddress(ChatServerDomain(), XmppPort()));
      break;
    }
    case RETRY_DOMAIN: {
      net::SocketAddress server;
      if (!rotation_ || !rotation_->Next(&server)) {
        return false;
      }
      net::LogLine(net::LogSeverity::kInfo)
          << "Retry " << ChatServerDomain() << ": " << server.ToString();
      settings_.set_server(server);
      break;
    }
    default:
      return false;
  }
  net::LogLine(net::LogSeverity::kInfo)
      << "Connect to: " << settings_.server().ToString() << " retry:" << retry_mode_;
  requests_.login(settings_);
  return true;
}

bool LoginSequence::RetryLogin(bool online) {
  if (retry_mode_ == RETRY_NONE) {
    return false;
  }
  // A session that had signed on stays in its current mode; running out of addresses here ends in
  // false, not in the next mode.
  if (online) {
    return DoLogin();
  }
  const auto count = static_cast<int32_t>(resolved_.size());
  const bool rotation_left = rotation_ && rotation_->passes() < rotation_->max_passes() &&
                             rotation_->given() < rotation_->total();
  if (retry_mode_ == RETRY_SERVER || retry_mode_ == RETRY_PROXY ||
      (retry_mode_ == RETRY_DOMAIN && rotation_left)) {
    if (retry_mode_ == RETRY_SERVER &&
        (attempt_count_ > kMaxAttemptIndex || attempt_count_ >= count || resolved_.empty())) {
      retry_mode_ = RETRY_DOMAIN;
      Resolve(ChatServerDomain(), /*whole_domain=*/true);
      return true;
    }
    if (retry_mode_ == RETRY_PROXY &&
        (attempt_count_ > kMaxAttemptIndex || attempt_count_ >= count)) {
      net::LogLine(net::LogSeverity::kInfo) << "after RETRY_PROXY, run MSG_DISCONNECT";
      // The sequence is over now: the close that the disconnect reports must not ask for
      // another one, whose late close would end the caller's next log-in.
      retry_mode_ = RETRY_NONE;
      requests_.disconnect();
      return false;
    }
    DoLogin();
    return true;
  }
  if (settings_.proxy() != net::PROXY_NONE) {
    return false;  // the user's own proxy: the service's proxy is never tried
  }
  // OnResolved does not reset the count. Left at 2 by the server mode, it would end the proxy mode
  // before its first address.
  attempt_count_ = 0;
  retry_mode_ = RETRY_PROXY;
  Resolve(ChatProxyHost(), /*whole_domain=*/false);
  return true;
}

void LoginSequence::Resolve(const std::string& host, bool whole_domain) {
  resolve_host_ = host;
  requests_.resolve(host, whole_domain);
}

void LoginSequence::OnResolved(const std::string& host, const std::vector<std::string>& addresses,
                               bool whole_domain, bool online) {
  if (whole_domain) {
    if (!addresses.empty()) {
      // After the server mode, resolved_ still holds that mode's addresses; on the echo path
      // DoLogin has emptied it.
      rotation_ = std::make_unique<AddressRotation>(addresses, resolved_, XmppPort(),
                                                    kMaxRotationPasses, config_);
    }
    RetryLogin(online);
    return;
  }
  resolved_ = addresses;
  const std::string last_ip = config_.GetString(kLastIpKey);
  if (host == ChatProxyHost()) {
    const std::string fallback = config_.GetString(kFallbackProxyAddressKey);
    const bool known = std::find(addresses.begin(), addresses.end(), fallback) != addresses.end();
    // Extra addresses go to the end of the list. With a and b resolved and c as fallback, start 0
    // tries a then b, while start 1 tries b then c.
    if (!fallback.empty() && (addresses.empty() || (!config_.GetBool(kPreventIpKey) && !known))) {
      resolved_.push_back(fallback);
    }
    if (addresses.empty() && !last_ip.empty()) {
      resolved_.push_back(last_ip);
    }
  } else if (host == ChatServerDomain() && addresses.empty() && !last_ip.empty()) {
    resolved_.push_back(last_ip);
  }
  // The modulus is the count of resolved addresses, not of the longer list, so the start is never
  // an appended one unless nothing was resolved. The empty case also avoids a division by zero.
  rotation_start_ = addresses.empty() ? 0 : random_() % addresses.size();
  RetryLogin(online);
}

void LoginSequence::OnOpen() {
  if (!resolved_.empty()) {
    // DoLogin has already counted the attempt that opened, hence the minus one: start 2 with two
    // attempts over three addresses gives (2 + 2 - 1) % 3 = 0, the index last used.
    rotation_start_ = static_cast<uint32_t>(
        (rotation_start_ + static_cast<uint32_t>(attempt_count_) - 1u) % resolved_.size());
  }
  attempt_count_ = 0;
}

}  // namespace jwtalk
