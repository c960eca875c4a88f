#include "app/client_feed_host.h"

#include "app/client.h"

#include <cassert>

namespace jwtalk {

DataManager& ClientFeedHost::GetDataManager() {
  assert(client_.GetDataManager() != nullptr);
  return *client_.GetDataManager();
}

TalkPump& ClientFeedHost::GetTalkPump() { return *client_.GetTalkPump(); }

UserConfigManager& ClientFeedHost::GetUserConfig() { return client_.GetUserConfig(); }

std::string ClientFeedHost::GetSelfUid() const { return client_.GetSelfUid(); }

bool ClientFeedHost::IsMainWindowShown() const {
  return client_.GetMainWindow() != nullptr && client_.GetMainWindow()->IsShown();
}

bool ClientFeedHost::HasMainWindow() const { return client_.HasMainWindow(); }

void ClientFeedHost::ShowMainWindow(int /*page*/) {
  // The main window chooses its page itself; the Client only brings it up.
  client_.ShowMainWindow();
}

void ClientFeedHost::OpenWebPage(const std::string& url) { client_.OpenWebPage(url); }

}  // namespace jwtalk
