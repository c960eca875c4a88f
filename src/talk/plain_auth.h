#pragma once

#include "net/crypt_string.h"
#include "net/pre_xmpp_auth.h"
#include "net/sigslot.h"

#include <memory>
#include <string>
#include <vector>

namespace jwtalk {

// The log-in's pre-authenticator and SASL handler: done and authorised at once, it chooses
// PLAIN or the service's token mechanism and creates them. Mechanisms that send credentials are
// chosen only over an encrypted stream. Raises SignalTicket with the session ticket of the
// server's success reply. Talk thread.
class PlainAuth final : public net::PreXmppAuth {
 public:
  PlainAuth(std::string user, net::CryptString password, bool allow_plain);
  ~PlainAuth() override;

  std::string ChooseBestSaslMechanism(const std::vector<std::string>& mechanisms,
                                      bool encrypted) override;
  std::unique_ptr<net::SaslMechanism> CreateSaslMechanism(const std::string& mechanism) override;

  void StartPreXmppAuth(const net::Jid&, const net::SocketAddress&, const net::CryptString&,
                        const std::string&, const std::string&) override {}
  bool IsAuthDone() const override { return true; }
  bool IsAuthorized() const override { return true; }
  bool HadError() const override { return true; }
  int GetError() const override { return 1; }
  net::CaptchaChallenge GetCaptchaChallenge() const override { return {}; }
  std::string GetAuthCookie() const override { return {}; }

  sigslot::signal1<const std::string&> SignalTicket;

 private:
  std::string user_;
  net::CryptString password_;
  bool allow_plain_;
};

}  // namespace jwtalk
