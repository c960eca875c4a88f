// The Client's web links: pages opened through the session ticket, and "talkto" links.
#include "app/client.h"
#include "app/ticket_redirect.h"
#include "base/jwapi/decimal_text.h"
#include "base/service_settings.h"
#include "ctrls/web_browser.h"
#include "net/logging.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "storage/jid_convert.h"
#include "talk/talk_pump.h"

#include <QUrl>

namespace jwtalk {
namespace {

// The social site's own pages (its cookie domain and the sub-domains) and the gadget host: the
// only addresses the session ticket signs in to. Any other page opens without it.
bool IsServiceWebAddress(const std::string& address) {
  const jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  const QString host = QUrl(QString::fromStdString(address)).host().toLower();
  if (host.isEmpty()) {
    return false;
  }
  const QString domain = QString::fromStdString(settings.cookie_domain).toLower();
  if (!domain.isEmpty() && (host == domain || host.endsWith(QLatin1Char('.') + domain))) {
    return true;
  }
  return host == QUrl(QString::fromStdString(settings.gadget_host)).host().toLower();
}

}  // namespace

std::string Client::MakeTicketRedirectUrl(const std::string& target) const {
  if (talk_pump_ == nullptr || GetPumpState() != PUMP_ONLINE || !IsServiceWebAddress(target)) {
    return target;
  }
  const std::string& ticket = talk_pump_->GetSessionTicket();
  const Buddy* self = data_manager_ ? data_manager_->GetSelf() : nullptr;
  if (ticket.empty() || self == nullptr || self->jid.Str().empty()) {
    return target;
  }
  return MakeTicketRedirect(target, ticket, static_cast<int32_t>(talk_pump_->GetServerTime()),
                            jwbase::GetServiceSettings().gadget_host);
}

void Client::OpenWebPage(const std::string& url) {
  // Addresses come from the service too: only web pages are wrapped and opened.
  if (!ctrls::IsWebUrl(QString::fromStdString(url))) {
    net::LogLine(net::LogSeverity::kWarning) << "not a web address, not opened";
    return;
  }
  (void)ctrls::LaunchWebBrowser(QString::fromStdString(MakeTicketRedirectUrl(url)));
}

void Client::OpenHomePage() { OpenWebPage(jwbase::GetServiceSettings().web_root); }

int Client::OpenTalkToLink(const std::vector<std::string>& parts) {
  if (parts.empty() || parts[0] != "talkto") {
    return 0;
  }
  int64_t uid = 0;
  if (parts.size() < 2 || !jwapi::ParseDecimal(parts[1], uid)) {
    return 0;
  }
  if (chat_session_ == nullptr || data_manager_ == nullptr) {
    return 0;
  }
  Buddy* buddy = data_manager_->GetOrCreateBuddy(UidToJid(parts[1]));
  if (buddy == nullptr) {
    return 0;
  }
  chat_session_->OpenChatWith(buddy->jid);
  return 1;
}

}  // namespace jwtalk
