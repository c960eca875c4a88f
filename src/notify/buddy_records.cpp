#include "notify/buddy_records.h"

#include "config/stat_config.h"
#include "notify/notify_client.h"
#include "storage/data_manager.h"

namespace jwtalk {

void BuddyAskData::OpenChat() {
  if (client == nullptr || client->GetDataManager().FindBuddy(jid) == nullptr) {
    return;
  }
  jwbase::StatConfig().Add("100084", 1);
  client->OpenChatWith(jid);
}

BuddyChatMessageData::BuddyChatMessageData(NotifyClient* client, const net::Jid& jid,
                                           const Message& first)
    : BuddyAskData(client, jid), messages{first} {}

}  // namespace jwtalk
