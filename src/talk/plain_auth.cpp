#include "talk/plain_auth.h"

#include "net/logging.h"
#include "talk/sasl_mechanisms.h"

#include <algorithm>

namespace jwtalk {

PlainAuth::PlainAuth(std::string user, net::CryptString password, bool allow_plain)
    : user_(std::move(user)), password_(std::move(password)), allow_plain_(allow_plain) {}

PlainAuth::~PlainAuth() = default;

std::string PlainAuth::ChooseBestSaslMechanism(const std::vector<std::string>& mechanisms,
                                               bool encrypted) {
  // Both mechanisms hand over a secret (a password or an access token): never in the clear.
  if (!encrypted) {
    net::LogLine(net::LogSeverity::kWarning)
        << "no SASL mechanism over an unencrypted stream (allow plain: " << allow_plain_ << ")";
    return {};
  }
  for (const char* name : {"PLAIN", "X-FACEBOOK-PLATFORM", "DIGEST-MD5"}) {
    if (std::find(mechanisms.begin(), mechanisms.end(), name) != mechanisms.end()) {
      return name;
    }
  }
  return {};
}

std::unique_ptr<net::SaslMechanism> PlainAuth::CreateSaslMechanism(const std::string& mechanism) {
  TicketCallback when_ticket = [this](const std::string& ticket) { SignalTicket(ticket); };
  if (mechanism == "PLAIN") {
    return std::make_unique<SaslPlainMechanism>(user_, password_, std::move(when_ticket));
  }
  if (mechanism == "X-FACEBOOK-PLATFORM") {
    return std::make_unique<SaslFBPFMechanism>(user_, password_, std::move(when_ticket));
  }
  return nullptr;  // DIGEST-MD5 is chosen but not offered: the log-in ends with an auth error
}

}  // namespace jwtalk
