/*
 * Tests the storage value types without a database: a buddy fed with presences, a room record and
 * the conversions between uids and jids. Presence() builds the input, UpdateResource() files it
 * under the resource part of its jid, and the getters then derive show, client kind and group chat
 * ability from what is stored. The order of the calls counts, since the most recent presence still
 * stored decides the show.
 */
#include "storage/buddy.h"

#include "storage/group.h"
#include "storage/jid_convert.h"
#include "storage/muc_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

// A show of 0 makes an unavailable presence, a positive one an available presence. With an empty
// version capabilities_present stays false, which stands for a presence that says nothing about
// its client.
net::Status Presence(const std::string& full_jid, int show, const std::string& version = "") {
  net::Status status;
  status.jid = net::Jid(full_jid);
  status.show = show;
  status.available = show > 0;
  status.capabilities_present = !version.empty();
  status.client_version = version;
  return status;
}

TEST(Buddy, DisplayNameFallsBackToTheNodeAndTheNodeIsNeverStoredAsName) {
  Buddy buddy(net::Jid("1001@chat.zarn.im"));
  EXPECT_EQ(buddy.GetDisplayName(), "1001");
  // UpdateName answers whether it took the value. Both refusals come while no name is set, so Ann
  // below can only stem from the accepted call.
  EXPECT_FALSE(buddy.UpdateName("1001"));
  EXPECT_FALSE(buddy.UpdateName(""));
  EXPECT_TRUE(buddy.UpdateName("Ann"));
  EXPECT_EQ(buddy.GetDisplayName(), "Ann");
  EXPECT_EQ(Buddy().GetDisplayName(), "");
}

TEST(Buddy, StatusTextKeepsThreeLineBreaks) {
  Buddy buddy;
  // Five line breaks go in: the first three stay, the fourth and fifth become spaces, and the rest
  // runs on in the fourth line.
  buddy.SetStatusText("a\nb\nc\nd\ne\nf");
  EXPECT_EQ(buddy.status, "a\nb\nc\nd e f");
}

TEST(Buddy, ClientKindDesktopAndGroupChatFollowTheResources) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> resources;  // name, client version
    const char* kind;
    bool can_group_chat;
    bool desktop;  // a desktop client's kind, or none: not a web-only peer
  };
  // For a resource such as Pidgin the version decides on group chat: 3.469 is too low and 3.470 is
  // enough. The version does not decide alone, as 4.000 allows it for Pidgin but not for
  // WTalkProxy1. In the rows with several resources one TalkProxy resource prevails, even beside a
  // web client or an old Pidgin.
  const Case cases[] = {
      {{{"web12", ""}, {"TalkProxyA", "3.470"}}, "jwtalk", true, true},
      {{{"WTalkProxy1", "4.000"}}, "webpage", false, false},
      {{{"web_1", ""}, {"WTalkProxy2", ""}}, "webpage", false, false},
      {{{"Pidgin", "3.469"}}, "", false, true},
      {{{"Pidgin", "3.470"}}, "", true, true},
      {{{"Pidgin", "4.000"}}, "", true, true},
      {{{"Pidgin", "3.5"}}, "", true, true},  // not the short form: no version limit
      {{{"Pidgin", "webpager"}}, "", false, true},
      {{{"zarn-app_1.127", ""}}, "", true, true},  // this program's own resource
      {{{"Pidgin", "3.469"}, {"TalkProxyB", "3.470"}}, "jwtalk", true, true},
  };
  for (const Case& c : cases) {
    Buddy buddy(net::Jid("1001@chat.zarn.im"));
    std::string trace;
    for (const auto& [resource, version] : c.resources) {
      buddy.UpdateResource(Presence("1001@chat.zarn.im/" + resource, 5, version));
      trace += resource + "=" + version + " ";
    }
    SCOPED_TRACE(trace);
    EXPECT_EQ(buddy.GetClientKind(), c.kind);
    EXPECT_EQ(buddy.CanGroupChat(), c.can_group_chat);
    EXPECT_EQ(buddy.IsDesktopClient(), c.desktop);
  }
  EXPECT_FALSE(Buddy(net::Jid("1001@chat.zarn.im")).CanGroupChat());  // no online resource
}

TEST(Buddy, TheLatestPresenceDecidesTheShowAndUnavailableRemovesItsResource) {
  Buddy buddy(net::Jid("1001@chat.zarn.im"));
  buddy.UpdateResource(Presence("1001@chat.zarn.im/A", 3));
  buddy.UpdateResource(Presence("1001@chat.zarn.im/B", 4));
  // The second presence of A replaces its first one and takes serial 3, above the 2 of B, so its
  // show of 5 wins over 4.
  buddy.UpdateResource(Presence("1001@chat.zarn.im/A", 5));
  EXPECT_EQ(buddy.presence_serial, 3);
  EXPECT_EQ(buddy.resources.at("A").sequence, 3);
  EXPECT_EQ(buddy.GetShow(), 5);
  ASSERT_NE(buddy.GetLatestStatus(), nullptr);
  EXPECT_EQ(buddy.GetLatestStatus()->jid.resource(), "A");

  // With A gone B is the newest one left, so the show falls back to its 4. Once B goes too, the
  // show is 0 and there is no latest status.
  buddy.UpdateResource(Presence("1001@chat.zarn.im/A", 0));
  EXPECT_EQ(buddy.resources.count("A"), 0u);
  EXPECT_EQ(buddy.GetShow(), 4);
  buddy.UpdateResource(Presence("1001@chat.zarn.im/B", 0));
  EXPECT_EQ(buddy.GetShow(), 0);
  EXPECT_EQ(buddy.GetLatestStatus(), nullptr);
}

TEST(Buddy, PresencesDoNotMoveTheProfileTimeAndAProfileResetKeepsTheNewestPresenceLatest) {
  Buddy buddy(net::Jid("1001@chat.zarn.im"));
  buddy.version = 1700000000;  // a profile reply was merged
  buddy.UpdateResource(Presence("1001@chat.zarn.im/A", 3));
  EXPECT_EQ(buddy.version, 1700000000);
  buddy.version = 0;  // a roster merge asks for the profile again
  // Serials run on independently of version. If presences were ranked by version, the reset to 0
  // would put B behind A and the show would stay 3.
  buddy.UpdateResource(Presence("1001@chat.zarn.im/B", 6));
  EXPECT_EQ(buddy.GetShow(), 6);
}

TEST(Buddy, PresenceWithoutCapabilitiesKeepsTheKnownClientVersion) {
  Buddy buddy(net::Jid("1001@chat.zarn.im"));
  buddy.UpdateResource(Presence("1001@chat.zarn.im/Pidgin", 5, "3.470"));
  // The empty version here means that nothing was said about the client, so it must not overwrite
  // 3.470, which the group chat answer depends on.
  buddy.UpdateResource(Presence("1001@chat.zarn.im/Pidgin", 3));
  EXPECT_EQ(buddy.resources.at("Pidgin").status.client_version, "3.470");
  EXPECT_TRUE(buddy.CanGroupChat());
}

TEST(Buddy, CopiesTakeTheValuesButNotTheSubscribers) {
  struct Listener : sigslot::has_slots<> {
    int calls = 0;
    void OnChanged() { ++calls; }
  } listener;
  Buddy original(net::Jid("1001@chat.zarn.im"));
  original.name = "Ann";
  // A Buddy is itself a signal: connect() subscribes to it and calling it raises it. Raising a
  // copy must not reach those who subscribed to the original.
  original.connect(&listener, &Listener::OnChanged);
  Buddy copy = original;
  copy();
  EXPECT_EQ(copy.name, "Ann");
  EXPECT_EQ(listener.calls, 0);
  original();
  EXPECT_EQ(listener.calls, 1);
}

TEST(Buddy, DebugDumpListsEveryResource) {
  Buddy buddy(net::Jid("1001@chat.zarn.im"));
  buddy.name = "Ann";
  buddy.active_time = 42;
  buddy.UpdateResource(Presence("1001@chat.zarn.im/TalkProxyA", 5, "3.470"));
  // The text is compared whole, so the order of the fields and the closing line break count as
  // well.
  EXPECT_EQ(buddy.ToString(),
            "Ann active_time:42 querying:0\n"
            "|res:TalkProxyA show:5 sn:1 cap:1 im:1 fs:1 ver:3.470\n");
}

TEST(MucRecord, JidListEndsEveryParticipantWithACommaAndReadsBackTheSame) {
  MucRecord room(net::Jid("room1@muc.chat.zarn.im"));
  // An id counts only if a comma ends it, so trailing is dropped. The other three come back
  // sorted, each with its comma, and that form can be passed in again without losing the last one.
  room.SetJidList("b@x,a@x,c@x,trailing");
  EXPECT_EQ(room.GetJidList(), "a@x,b@x,c@x,");
  EXPECT_EQ(room.GetTitle(), "多人聊天");
  // As with a buddy's name, the node is refused as a subject, and the title refuses an empty text.
  EXPECT_FALSE(room.UpdateSubject("room1"));
  EXPECT_TRUE(room.UpdateSubject("Plans"));
  EXPECT_FALSE(room.UpdateTitle(""));
}

TEST(JidConversions, UidsAndJidsConvertBothWays) {
  struct Case {
    const char* jid;
    int64_t uid;
  };
  // Only a node made up entirely of digits gives a uid; a resource is ignored. Letters, a mix such
  // as 12ab and a jid without a node all give 0, so 0 stands for no uid.
  const Case cases[] = {
      {"1001@chat.zarn.im", 1001}, {"1001@chat.zarn.im/res", 1001},
      {"ann@chat.zarn.im", 0},     {"12ab@chat.zarn.im", 0},
      {"chat.zarn.im", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jid);
    EXPECT_EQ(JidTextToUid(c.jid), c.uid);
  }
  EXPECT_EQ(UidToJidText("1001"), "1001@chat.zarn.im");
  EXPECT_EQ(UidToJid("1001").node(), "1001");
  EXPECT_TRUE(IsSystemGroup(""));
  EXPECT_FALSE(IsSystemGroup(kMyFriendsGroup));
}

}  // namespace
}  // namespace jwtalk
