#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "signed_on_client_test.h"
#include "storage/muc_record.h"
#include "base/head_image_directory.h"
#include "base/input_check.h"

namespace jwtalk {
namespace {

using ClientRoutingTest = SignedOnClientTest;

// A failed room list changes nothing; a listed room is stored in the contact model and
// registered with the chat session without a window, counted only when its setting says so.
TEST_F(ClientRoutingTest, RoomListRegistersEveryRoomInItsReceiveMode) {
  const std::string quiet_room = "r1@conference." + ChatServerDomain();
  const std::string loud_room = "r2@conference." + ChatServerDomain();
  client_->OnMucRoomList({{{"Quiet", quiet_room}}, /*failed=*/true});
  EXPECT_FALSE(client_->rooms_received());
  EXPECT_TRUE(chat_->rooms.empty());
  EXPECT_EQ(client_->GetDataManager()->FindMucRecord(quiet_room), nullptr);

  jwbase::AppConfig().SetValue("muc.ismsgnumb-" + quiet_room, true);
  client_->OnMucRoomList({{{"Quiet", quiet_room}, {"Loud", loud_room}}, /*failed=*/false});
  EXPECT_TRUE(client_->rooms_received());
  EXPECT_EQ(chat_->rooms, (std::vector<std::string>{quiet_room + " (单击编辑会话主题) 3",
                                                    loud_room + " (单击编辑会话主题) 4"}));
  EXPECT_NE(client_->GetDataManager()->FindMucRecord(quiet_room), nullptr);
  EXPECT_NE(client_->GetDataManager()->FindMucRecord(loud_room), nullptr);

  MucRosterResult members{quiet_room, {}, /*error=*/true};
  client_->OnMucRoster(members);
  members.error = false;
  client_->OnMucRoster(members);
  ASSERT_EQ(chat_->member_lists.size(), 1U) << "a failed member list is not handed on";
}

// A room member's presence lands on the member's contact under the room's resource: the real
// JID when the room gives it, else the uid in the nick, else the own account; a show text
// overrides the show value.
TEST_F(ClientRoutingTest, RoomMemberPresenceFindsTheMembersContact) {
  AddFriend("100", 0);
  AddFriend("200", 0);
  const std::string room = "r1@conference." + ChatServerDomain();
  struct Case {
    const char* label;
    std::string real_jid;
    std::string nick;
    std::string show;
    bool unavailable;
    std::string contact;
    int expected_show;  // -1: the resource is gone
  };
  const Case cases[] = {
      {"real jid", Jid("100") + "/pc", "Ann:999", "", false, Jid("100"), net::Status::kShowOnline},
      {"uid of the nick", "", "Bob:200", "dnd", false, Jid("200"), net::Status::kShowDnd},
      {"show text", "", "Bob:200", "xa", false, Jid("200"), net::Status::kShowXa},
      {"own account", "", "nobody", "away", false, Jid("4711"), net::Status::kShowAway},
      {"unavailable", "", "Bob:200", "", true, Jid("200"), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MucUserPresence presence;
    presence.jid = net::Jid(c.real_jid);
    presence.from = net::Jid(room + "/" + c.nick);
    presence.show = c.show;
    presence.unavailable = c.unavailable;
    client_->UpdateMucPresence(presence);
    const Buddy& buddy = *client_->GetDataManager()->GetBuddy(c.contact);
    const auto entry = buddy.resources.find("mucr1");
    if (c.expected_show < 0) {
      EXPECT_EQ(entry, buddy.resources.end());
    } else {
      ASSERT_NE(entry, buddy.resources.end());
      EXPECT_EQ(entry->second.status.show, c.expected_show);
    }
  }
}

// Messages queued for two friends stay apart and in arrival order; taking them leaves the
// queue until it is dropped.
TEST_F(ClientRoutingTest, PendingMessagesStayUntilDropped) {
  Message one;
  one.body = "one";
  Message two;
  two.body = "two";
  client_->QueuePendingMessage(Jid("100"), one);
  client_->QueuePendingMessage(Jid("200"), two);
  client_->QueuePendingMessage(Jid("100"), two);
  std::vector<Message> taken;
  ASSERT_TRUE(client_->TakePendingMessages(Jid("100"), taken));
  ASSERT_EQ(taken.size(), 2U);
  EXPECT_EQ(taken[0].body, "one");
  EXPECT_EQ(taken[1].body, "two");
  EXPECT_TRUE(client_->HasPendingMessages(Jid("100")));
  client_->DropPendingMessages(Jid("100"));
  EXPECT_FALSE(client_->HasPendingMessages(Jid("100")));
  EXPECT_FALSE(client_->TakePendingMessages(Jid("100"), taken));
  EXPECT_TRUE(client_->HasPendingMessages(Jid("200")));
}

// A friend coming online plays the "online" sound while sounds are on, with the toast; a
// blocked toast plays nothing either.
TEST_F(ClientRoutingTest, FriendOnlinePlaysTheOnlineSoundWhileSoundsAreOn) {
  AddFriend("100", 0);
  UserConfigManager& config = client_->GetUserConfig();
  config.SetUserValue("sound.online", std::string("sounds\\online.wav"));
  const auto cycle = [&] {
    net::Status presence;
    presence.jid = net::Jid(Jid("100") + "/pc");
    client_->OnPresence(presence);  // unavailable
    ComesOnline("100");
  };
  config.SetUserValue("sound.enable", false);
  cycle();
  EXPECT_TRUE(sounds_.empty());
  config.SetUserValue("sound.enable", true);
  cycle();
  EXPECT_EQ(sounds_, (std::vector<std::string>{"sounds\\online.wav"}));
  config.SetUserValue("notify.block-im-friend-online", true);
  cycle();
  EXPECT_EQ(sounds_.size(), 1U);
}

// The automatic-away settings drive the no-input monitor: switched on, it waits the minutes
// set, and a change of the minutes takes effect at once.
TEST_F(ClientRoutingTest, NoInputSettingsSetTheMonitorsWait) {
  UserConfigManager& config = client_->GetUserConfig();
  config.SetUserValue("notify.noinput_timeout", true);
  config.SetUserValue("notify.noinput_timeout_min", 7);
  ASSERT_NE(client_->input_check(), nullptr);
  EXPECT_EQ(client_->input_check()->threshold_ms(), 7U * 60000U);
  config.SetUserValue("notify.noinput_timeout_min", 3);
  EXPECT_EQ(client_->input_check()->threshold_ms(), 3U * 60000U);
  config.SetUserValue("notify.noinput_timeout", false);
  config.SetUserValue("notify.noinput_timeout_min", 9);
  EXPECT_EQ(client_->input_check()->threshold_ms(), 3U * 60000U) << "off: left alone";
}

// A log-out while no connection is up (a re-log-in pending after the connection was lost)
// ends the account session at once: the contact model and the account claim go, and the
// pending re-log-in never signs the user on again.
TEST_F(ClientRoutingTest, LogOutWhileDisconnectedEndsTheSessionAndCancelsTheRelogin) {
  clock_->Set(Client::kReloginTimer, 21000, [] { ADD_FAILURE() << "logged in after log-out"; });
  ASSERT_TRUE(client_->Logout());
  EXPECT_EQ(client_->GetDataManager(), nullptr);
  EXPECT_FALSE(clock_->Has(Client::kReloginTimer));
  EXPECT_EQ(adapter_->session().parked_count(), 0U);
  client_->SetAccessToken(jwbase::SecretString("tok2"));
  EXPECT_TRUE(client_->CheckStart("4712")) << "the account claim was released";
}

// The head-picture directory answers for the account logged in now: its contacts' pictures,
// their changes, and after a log-in of another account that account's contacts only.
TEST_F(ClientRoutingTest, HeadDirectoryFollowsTheCurrentAccount) {
  jwbase::HeadImageDirectory& directory = client_->GetHeadDirectory();
  struct Changes : sigslot::has_slots<> {
    std::vector<std::string> seen;
    void On(const std::string& jid, int change) { seen.push_back(jid + " " + std::to_string(change)); }
  } changes;
  directory.SignalContactChanged.connect(&changes, &Changes::On);
  AddFriend("100", 0);
  EXPECT_EQ(directory.ContactPhoto(Jid("100")), std::optional<std::string>(""));
  EXPECT_EQ(directory.ContactPhoto(Jid("999")), std::nullopt);
  directory.SetContactPhoto(Jid("100"), "https://pics.example/100.jpg");
  EXPECT_EQ(Find("100").photo, "https://pics.example/100.jpg");
  directory.AddContact(Jid("300"), {"Cy", "https://pics.example/300.jpg"}, "我的好友");
  EXPECT_EQ(Find("300").name, "Cy");
  EXPECT_EQ(directory.LookupUser(12345), std::nullopt) << "no social records loaded";
  EXPECT_EQ(changes.seen, (std::vector<std::string>{Jid("100") + " 0", Jid("100") + " 2",
                                                    Jid("300") + " 0"}));

  ASSERT_TRUE(client_->Logout());
  client_->SetAccessToken(jwbase::SecretString("tok2"));
  ASSERT_TRUE(client_->CheckStart("4712"));
  EXPECT_EQ(directory.ContactPhoto(Jid("100")), std::nullopt) << "the other account's contact";
  changes.seen.clear();
  Buddy record(net::Jid(Jid("500")));
  client_->GetDataManager()->AddBuddyWithGroup(record, "friends");
  EXPECT_EQ(changes.seen, (std::vector<std::string>{Jid("500") + " 0"}));
}

}  // namespace
}  // namespace jwtalk
