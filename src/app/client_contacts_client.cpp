/*
 * Adapts the Client to the interface through which the contact lists reach it. Reads and simple
 * actions pass straight through, while roster edits and blacklists are turned into network-layer
 * types and handed to the talk pump. Feed and chat requests depend on a session that may be
 * absent, in which case they are dropped without a report to the caller. The object keeps no state
 * beyond the Client reference, so that Client must outlive it.
 */
#include "app/client_contacts_client.h"

#include "app/client.h"
#include "base/service_settings.h"
#include "net/jid.h"
#include "net/message_queue.h"
#include "storage/buddy.h"
#include "talk/roster.h"
#include "talk/talk_message_id.h"
#include "talk/talk_pump.h"

#include <memory>

namespace jwtalk {

DataManager* ClientContactsClient::GetDataManager() { return client_.GetDataManager(); }

UserConfigManager& ClientContactsClient::GetUserConfig() { return client_.GetUserConfig(); }

// Turns the Client's reference into a pointer so that a missing account can be reported as null;
// callers must test the result.
jwbase::CachedHeadDownloader* ClientContactsClient::GetHeadDownloader(int size) {
  if (client_.GetDataManager() == nullptr) {
    return nullptr;  // nobody signed in: no pictures to fetch
  }
  return &client_.GetHeadDownloader(size);
}

void ClientContactsClient::OpenWebPage(const std::string& url) { client_.OpenWebPage(url); }

std::string ClientContactsClient::GetWebSite() { return jwbase::GetServiceSettings().web_root; }

void ClientContactsClient::RequestVCard(Buddy& buddy) { client_.RequestVCard(&buddy); }

void ClientContactsClient::SendRosterUpdate(const std::string& group, const std::string& new_name) {
  client_.RenameGroup(group, new_name);
}

void ClientContactsClient::PostRoster(int message_id, const contacts::RosterRequest& request) {
  Roster item;
  item.jid = net::Jid(request.jid);
  item.name = request.name;
  item.groups = request.groups;
  item.operation = request.operation;
  client_.GetTalkPump()->PostRoster(static_cast<uint32_t>(message_id), item);
}

void ClientContactsClient::PostBlacklist(const std::vector<std::string>& jids) {
  std::vector<net::Jid> list;
  list.reserve(jids.size());
  for (const std::string& jid : jids) {
    list.emplace_back(jid);
  }
  // The message owns the converted list through a unique_ptr, so it does not depend on the
  // caller's vector after this returns. An empty input still posts an empty list.
  client_.GetTalkPump()->PostToTalkThread(
      contacts::kBlacklistMessage,
      std::make_unique<net::TypedMessageData<std::vector<net::Jid>>>(std::move(list)));
}

void ClientContactsClient::OpenChatWith(const Buddy& buddy) { client_.OpenChatWith(buddy.jid); }

void ClientContactsClient::ShowUserFeeds(int64_t uid, const std::string& name) {
  if (FeedSessionPort* feed = client_.GetFeedSession()) {
    feed->ShowUserFeeds(uid, name);
  }
}

// The full JID is handed out only when there is an own uid; otherwise the answer is an empty
// string, which callers must treat as no address.
std::string ClientContactsClient::GetOwnJid() {
  return client_.GetSelfUid().empty() ? std::string() : client_.own_full_jid();
}

std::string ClientContactsClient::MakeTicketRedirectUrl(const std::string& url) {
  return client_.MakeTicketRedirectUrl(url);
}

contacts::Organization* ClientContactsClient::GetOrganization() {
  return client_.GetOrganization();
}

int ClientContactsClient::GetPumpState() { return client_.GetPumpState(); }

void ClientContactsClient::StartGroupChat(const std::string& room_jid, const std::string& topic,
                                          int group_type) {
  if (ChatSessionPort* chat = client_.GetChatSession()) {
    chat->StartGroupChat(room_jid, topic, group_type);
  }
}

void ClientContactsClient::ShowHistory(const std::string& jid) {
  if (ChatSessionPort* chat = client_.GetChatSession()) {
    chat->ShowHistory(jid);
  }
}

}  // namespace jwtalk
