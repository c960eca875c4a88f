// The Client's notice to the companion process when its window comes back.
#include "app/client.h"
#include "base/mp_jwtalk.h"
#include "net/jid.h"
#include "net/logging.h"
#include "talk/talk_pump.h"

namespace jwtalk {

void Client::NotifyMPServerLoggedIn() {
  if (talk_pump_ == nullptr || GetPumpState() != PUMP_ONLINE) {
    return;
  }
  const net::Jid jid(login_.jid);
  if (login_.name.empty() && jid.Str().empty()) {
    return;
  }
  // The record's user-id field holds 16 bytes: the node (the uid), as at sign-on.
  companion_->SendUserInfoData(jwbase::WM_USER_LOGINSUSS, login_.name, jid.node());
  net::LogLine(net::LogSeverity::kInfo)
      << "Send WM_USER_LOGINSUSS to MPServer while reconnect to server!";
}

}  // namespace jwtalk
