/*
 * Opens chats for the friend records and decides when an online notice may be shown. Such a record
 * becomes ready either when IsReady() finds the card fresh, or after Prepare(), by a change to the
 * friend or the time-out, whichever is first.
 */
#include "notify/buddy_records.h"

#include "config/stat_config.h"
#include "notify/notify_client.h"
#include "notify/notify_session.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "ui/time_callback.h"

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

bool BuddyShowOnlineData::IsReady() {
  // Once true, ready_ stays true and the card is not asked for again. This path emits no signal;
  // the caller has the return value.
  if (!ready_ && client->GetDataManager().FindBuddy(jid) != nullptr) {
    ready_ = client->RefreshVCardIfStale(jid);
  }
  return ready_;
}

void BuddyShowOnlineData::Prepare() {
  // Keeps a repeated Prepare() from connecting the slot twice.
  disconnect_all();
  // The card's arrival changes the friend; without one in time the toast shows what is known.
  client->GetDataManager().SignalBuddyChanged.connect(this, &BuddyShowOnlineData::OnBuddyChanged);
  ui::SetTimeCallback(&timer_owner_, kCardWaitMs, [this] { BecomeReady(); });
  // Asked for after connecting, so that a change reported during the call is not missed.
  if (client->GetDataManager().FindBuddy(jid) != nullptr) {
    (void)client->RefreshVCardIfStale(jid);
  }
}

void BuddyShowOnlineData::OnBuddyChanged(Buddy* buddy, DataChangeType /*change*/) {
  if (buddy != nullptr && buddy->jid.BareEquals(jid) && client->RefreshVCardIfStale(jid)) {
    BecomeReady();
  }
}

void BuddyShowOnlineData::BecomeReady() {
  if (ready_) {
    return;
  }
  // Set before signalling, so the later of card and time-out does nothing.
  ready_ = true;
  ui::KillTimeCallback(&timer_owner_);
  disconnect_all();
  SignalReady(this);  // the session may delete the record from here on
}

void BuddyAddingAskData::Dismiss() { session->RemoveNotify(this); }

}  // namespace jwtalk
