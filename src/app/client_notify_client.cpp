/*
 * Passes the notification code's calls on to the Client held by reference and keeps no other
 * state. Where the Client answers a pointer, the null case is dealt with here: the data manager is
 * asserted and returned as a reference, and a missing main window counts as not shown. Opening a
 * web page goes to a free function instead, and a failure there is only logged.
 */
#include "app/client_notify_client.h"

#include "app/client.h"
#include "app/site_operations.h"
#include "net/logging.h"

#include <cassert>

namespace jwtalk {

DataManager& ClientNotifyClient::GetDataManager() {
  // With NDEBUG defined this check vanishes, so callers must have a data manager in place before
  // they ask.
  assert(client_.GetDataManager() != nullptr);
  return *client_.GetDataManager();
}

UserConfigManager& ClientNotifyClient::GetUserConfig() { return client_.GetUserConfig(); }

bool ClientNotifyClient::IsOnline() const { return client_.GetPumpState() == PUMP_ONLINE; }

void ClientNotifyClient::ForgetChatNotify(NotifyData* record) { client_.ForgetChatNotify(record); }

bool ClientNotifyClient::RefreshVCardIfStale(const net::Jid& jid) {
  return client_.RefreshVCardIfStale(jid);
}

void ClientNotifyClient::OpenChatWith(const net::Jid& jid) { client_.OpenChatWith(jid); }

void ClientNotifyClient::OpenWebPage(const std::string& url) {
  // The qualified name picks the free function; unqualified, it would find this method.
  if (!jwtalk::OpenWebPage(url)) {
    net::LogLine(net::LogSeverity::kWarning) << "web page not opened: " << url;
  }
}

void ClientNotifyClient::AnswerSubscription(const net::Jid& jid, bool allow) {
  client_.AnswerSubscription(jid, allow);
}

void ClientNotifyClient::ShowMainWindow(int page) { client_.ShowMainWindow(page); }

bool ClientNotifyClient::HasMainWindow() const { return client_.HasMainWindow(); }

bool ClientNotifyClient::IsMainWindowShown() const {
  return client_.GetMainWindow() != nullptr && client_.GetMainWindow()->IsShown();
}

void ClientNotifyClient::ShowConfigWindow(int page) {
  net::LogLine(net::LogSeverity::kInfo) << "settings window not available, page " << page;
}

void ClientNotifyClient::ShowBalloon(const std::string& title, const std::string& text,
                                     int seconds, std::function<void()> on_click) {
  client_.ShowBalloon(title, text, seconds, std::move(on_click));
}

}  // namespace jwtalk
