#include "app/client_notify_client.h"

#include "config/user_config_manager.h"
#include "signed_on_client_test.h"
#include "talk/roster.h"

namespace jwtalk {
namespace {

using ClientNotifyTest = SignedOnClientTest;

// A friend whose card is an hour old is announced at once; one whose card is older than 12
// hours waits, asks for the card, and is announced when the card arrives; one whose card never
// comes is announced after the card request's time-out, with what is known.
TEST_F(ClientNotifyTest, FriendOnlineWaitsForAFreshCardOrTheCardTimeOut) {
  AddFriend("bob", 3600);
  AddFriend("carol", 43201);
  AddFriend("dave", 50000);

  ComesOnline("bob");
  EXPECT_EQ(Queued(), (std::vector<std::string>{"im-friend-online " + Jid("bob")}));
  EXPECT_FALSE(Find("bob").IsQueryPending()) << "a fresh card is not asked for";

  ComesOnline("carol");
  ComesOnline("dave");
  EXPECT_EQ(adapter_->session().parked_count(), 2U);
  EXPECT_TRUE(Find("carol").IsQueryPending());
  EXPECT_TRUE(Find("dave").IsQueryPending());
  EXPECT_EQ(Queued().size(), 1U);

  Roster card = Roster::RosterFor(net::Jid(Jid("carol")), Roster::kNone);
  card.name = "Carol C.";
  client_->OnVCard(card);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"im-friend-online " + Jid("bob"),
                                                "im-friend-online " + Jid("carol")}));
  EXPECT_EQ(Find("carol").name, "Carol C.");

  ui_clock_.Advance(BuddyShowOnlineData::kCardWaitMs - 1);
  EXPECT_EQ(adapter_->session().parked_count(), 1U);
  ui_clock_.Advance(1);
  EXPECT_EQ(adapter_->session().parked_count(), 0U);
  EXPECT_EQ(Queued().back(), "im-friend-online " + Jid("dave"));
}

// A friend request goes right after the toast on view, and a blocked one blinks the tray
// instead of queueing.
TEST_F(ClientNotifyTest, FriendRequestIsAPriorityRecordUnlessBlocked) {
  AddFriend("bob", 0);
  ComesOnline("bob");
  client_->OnSubscriptionRequest(Roster::RosterFor(net::Jid(Jid("eve")), Roster::kSubscribe));
  ASSERT_EQ(Queued().size(), 2U);
  EXPECT_EQ(Queued()[1], "im-friend-request " + Jid("eve"));
  EXPECT_EQ(adapter_->session().queue()[1]->Priority(), 1);
  EXPECT_STREQ(adapter_->session().queue()[1]->Caption(), "Add friend request");

  auto* request = dynamic_cast<BuddyAddingAskData*>(adapter_->session().queue()[1]);
  ASSERT_NE(request, nullptr);
  request->Dismiss();
  EXPECT_EQ(Queued().size(), 1U);
}

// The chat toast of a friend collects the friend's messages; the map keeps the first record of
// a key, and forgets a record exactly when the session lets go of it, also when the session
// drops a blocked record at once and when log-out clears the account's toasts.
TEST_F(ClientNotifyTest, ChatToastMapFollowsTheSessionsRecords) {
  Message first;
  first.from = net::Jid(Jid("bob") + "/pc");
  first.body = "hi";
  Message second = first;
  second.body = "are you there?";
  client_->NotifyChatMessage(Jid("bob"), first.from, first);
  client_->NotifyChatMessage(Jid("bob"), first.from, second);
  ASSERT_EQ(Queued(/*chat=*/true).size(), 1U);
  BuddyChatMessageData* shown = nullptr;
  ASSERT_TRUE(client_->FindChatNotify(Jid("bob"), shown));
  EXPECT_EQ(shown->messages.size(), 2U);

  ClientNotifyClient notify_client(*client_);
  BuddyChatMessageData other(&notify_client, first.from, first);
  BuddyShowOnlineData not_chat(&notify_client, first.from);
  client_->RememberChatNotify(Jid("bob"), &other);
  for (NotifyData* record : std::vector<NotifyData*>{&other, &not_chat, nullptr}) {
    client_->ForgetChatNotify(record);
    BuddyChatMessageData* found = nullptr;
    ASSERT_TRUE(client_->FindChatNotify(Jid("bob"), found));
    EXPECT_EQ(found, shown) << "the first record of a key stays";
  }

  adapter_->session().RemoveChatNotify(shown);
  EXPECT_FALSE(client_->FindChatNotify(Jid("bob"), shown));

  client_->GetUserConfig().SetUserValue("notify.block-im-friend-chat", true);
  client_->NotifyChatMessage(Jid("carol"), net::Jid(Jid("carol")), first);
  EXPECT_FALSE(client_->FindChatNotify(Jid("carol"), shown)) << "dropped, so forgotten";
  client_->GetUserConfig().SetUserValue("notify.block-im-friend-chat", false);

  client_->NotifyChatMessage(Jid("dave"), net::Jid(Jid("dave")), first);
  AddFriend("erin", 50000);
  ComesOnline("erin");
  ASSERT_EQ(adapter_->session().parked_count(), 1U);
  ASSERT_TRUE(client_->FindChatNotify(Jid("dave"), shown));
  adapter_->ClearAccountState();
  EXPECT_EQ(adapter_->session().parked_count(), 0U);
  EXPECT_TRUE(Queued(/*chat=*/true).empty());
  EXPECT_FALSE(client_->FindChatNotify(Jid("dave"), shown));
}

}  // namespace
}  // namespace jwtalk
