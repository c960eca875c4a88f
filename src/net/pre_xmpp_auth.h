#pragma once

#include "net/crypt_string.h"
#include "net/jid.h"
#include "net/sasl_mechanism.h"
#include "net/sigslot.h"
#include "net/socket_address.h"

#include <string>

namespace net {

// What a pre-authentication step may hand back when the service wants a captcha solved.
struct CaptchaChallenge {
  bool captcha_needed = false;
  std::string captcha_url;
};

// An authentication step that runs before the XMPP log-in (for example to fetch a token), and
// the SASL handler of that log-in. The client starts it, waits for SignalAuthDone unless it is
// done at once, and logs in only when IsAuthorized(). Talk thread.
class PreXmppAuth : public SaslHandler {
 public:
  virtual void StartPreXmppAuth(const Jid& jid, const SocketAddress& server,
                                const CryptString& pass, const std::string& auth_mechanism,
                                const std::string& auth_token) = 0;
  [[nodiscard]] virtual bool IsAuthDone() const = 0;
  [[nodiscard]] virtual bool IsAuthorized() const = 0;
  [[nodiscard]] virtual bool HadError() const = 0;
  [[nodiscard]] virtual int GetError() const = 0;
  [[nodiscard]] virtual CaptchaChallenge GetCaptchaChallenge() const = 0;
  [[nodiscard]] virtual std::string GetAuthCookie() const = 0;

  sigslot::signal0<> SignalAuthDone;
};

}  // namespace net
