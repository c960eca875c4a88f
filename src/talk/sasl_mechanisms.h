#pragma once

#include "net/crypt_string.h"
#include "net/sasl_mechanism.h"

#include <functional>
#include <memory>
#include <string>

namespace jwtalk {

// Receives the session ticket of a successful authentication.
using TicketCallback = std::function<void(const std::string& ticket)>;

// The ticket carried by the server's SASL "success" element (the "jw:ticket" attribute), or the
// empty text when it carries none.
[[nodiscard]] std::string TicketOfSuccess(const net::XmlElement& success);

// Both mechanisms hold copies of the user name and the secret; talk thread.
class TicketingMechanism : public net::SaslMechanism {
 public:
  void HandleSaslSuccess(const net::XmlElement* success) override;

 protected:
  TicketingMechanism(std::string user, net::CryptString password, TicketCallback when_ticket)
      : user_(std::move(user)),
        password_(std::move(password)),
        when_ticket_(std::move(when_ticket)) {}

  std::string user_;
  net::CryptString password_;

 private:
  TicketCallback when_ticket_;
};

// PLAIN with an empty authorisation identity.
class SaslPlainMechanism final : public TicketingMechanism {
 public:
  SaslPlainMechanism(std::string user, net::CryptString password, TicketCallback when_ticket = {})
      : TicketingMechanism(std::move(user), std::move(password), std::move(when_ticket)) {}
  std::string GetMechanismName() override { return "PLAIN"; }
  std::unique_ptr<net::XmlElement> StartSaslAuth() override;
};

// The chat service's token mechanism: the password is the access token, the user name the API
// key, and the server's challenge gives the nonce.
class SaslFBPFMechanism final : public TicketingMechanism {
 public:
  SaslFBPFMechanism(std::string user, net::CryptString password, TicketCallback when_ticket = {})
      : TicketingMechanism(std::move(user), std::move(password), std::move(when_ticket)) {}
  std::string GetMechanismName() override { return "X-FACEBOOK-PLATFORM"; }
  std::unique_ptr<net::XmlElement> StartSaslAuth() override;
  std::unique_ptr<net::XmlElement> HandleSaslChallenge(const net::XmlElement* challenge) override;
};

}  // namespace jwtalk
