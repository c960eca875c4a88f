/*
 * Checks the tasks that ask a room service something and wait for the answer: room lists, rosters
 * by affiliation, affiliation changes and kicks. Send builds the request, Start lets it go out,
 * and a delivered iq counts as the answer when both its id and its sender fit. Results come
 * through a signal, except for the kick, where the state of the task is examined. The tests
 * therefore deliver near misses first and the real answer last.
 */
#include "talk/muc_query_tasks.h"

#include "fake_task_client.h"
#include "talk/xmpp_names.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using talk_test::Canonical;
using talk_test::Collector;
using talk_test::FakeTaskClient;

TEST(MucRoomListTask, ListsTheRoomsOfTheGroupChatDomainOnly) {
  FakeTaskClient client;
  Collector<const MucRoomListResult&> lists;
  MucRoomListTask task(&client);
  task.Send();
  // The signal is connected before Start, so no result can be missed.
  task.SignalRoomList.connect(&lists, &Collector<const MucRoomListResult&>::On);
  task.Start();
  EXPECT_EQ(client.TakeSent(),
            std::vector<std::string>{
                Canonical("<iq xmlns='jabber:client' type='get' to='" + GroupChatDomain() +
                          "' id='1'><query xmlns='http://jabber.org/protocol/disco#items'/>"
                          "</iq>")});
  // The id is right but the sender is not the domain that was asked, so the list in it must not be
  // reported.
  EXPECT_FALSE(
      client.Deliver("<iq xmlns='jabber:client' type='result' id='1' from='chat.example'>"
                     "<query xmlns='http://jabber.org/protocol/disco#items'>"
                     "<item jid='fake@x' name='F'/></query></iq>"));
  // An item without a jid is dropped, as it names no room, while one without a name is kept with
  // an empty name. Three items thus give two rooms.
  EXPECT_TRUE(client.Deliver("<iq xmlns='jabber:client' type='result' id='1' from='" +
                             GroupChatDomain() +
                             "'><query xmlns='http://jabber.org/protocol/disco#items'>"
                             "<item jid='r1@rooms' name='One'/><item name='no jid'/>"
                             "<item jid='r2@rooms'/></query></iq>"));
  ASSERT_EQ(lists.values.size(), 1u);
  EXPECT_FALSE(lists.values[0].second);
  EXPECT_EQ(lists.values[0].first, (std::vector<MucRoom>{{"One", "r1@rooms"}, {"", "r2@rooms"}}));
  EXPECT_TRUE(task.IsDone());
}

TEST(MucRoomListTask, ReportsErrorsEmptyAnswersAndSilence) {
  struct Case {
    const char* answer;  // after the "from"; null: none comes
    bool error;
  };
  // An empty result is a valid answer with no rooms, while an error and silence both set the flag.
  // In all three cases exactly one list is reported, so whoever waits for it gets an answer.
  const Case cases[] = {{"type='error'/>", true}, {"type='result'/>", false}, {nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "silence");
    FakeTaskClient client;
    Collector<const MucRoomListResult&> lists;
    MucRoomListTask task(&client);
    // Far below the 100 ms that the silent case runs for, so the timeout is sure to pass in the
    // test.
    task.SetResponseTimeout(std::chrono::milliseconds(20));
    task.Send();
    task.SignalRoomList.connect(&lists, &Collector<const MucRoomListResult&>::On);
    task.Start();
    if (c.answer) {
      // The answer text completes the open iq tag with its type and closes it, so the row must end
      // the element itself.
      EXPECT_TRUE(client.Deliver("<iq xmlns='jabber:client' id='1' from='" + GroupChatDomain() +
                                 "' " + c.answer));
    } else {
      client.RunFor(100);
    }
    ASSERT_EQ(lists.values.size(), 1u);
    EXPECT_TRUE(lists.values[0].first.empty());
    EXPECT_EQ(lists.values[0].second, c.error);
    EXPECT_TRUE(task.IsDone());
  }
}

TEST(MucRosterTask, ReportsEachAffiliationOfTheRoomSeparately) {
  FakeTaskClient client;
  Collector<const MucRosterResult&> results;
  // All three requests wait at the same time, so the tasks have to stay alive, at a fixed address,
  // until the end of the test.
  std::vector<std::unique_ptr<MucRosterTask>> tasks;
  for (const char* affiliation : {"member", "owner", "admin"}) {
    tasks.push_back(std::make_unique<MucRosterTask>(&client, "room@rooms.example"));
    tasks.back()->Send(affiliation);
    tasks.back()->SignalRoster.connect(&results, &Collector<const MucRosterResult&>::On);
    tasks.back()->Start();
  }
  const auto sent = client.TakeSent();
  ASSERT_EQ(sent.size(), 3u);
  // Ids follow the order of sending: member has 1, owner 2 and admin 3.
  EXPECT_EQ(sent[1],
            Canonical("<iq xmlns='jabber:client' type='get' to='room@rooms.example' id='2'>"
                      "<query xmlns='http://jabber.org/protocol/muc#admin'>"
                      "<item affiliation='owner'/></query></iq>"));
  // Id 3 is in use, but for a request to another room.
  EXPECT_FALSE(client.Deliver(
      "<iq xmlns='jabber:client' type='result' id='3' from='other@rooms.example'/>"));
  EXPECT_TRUE(
      client.Deliver("<iq xmlns='jabber:client' type='error' id='3' from='room@rooms.example'/>"));
  EXPECT_TRUE(client.Deliver(
      "<iq xmlns='jabber:client' type='result' id='1' from='room@rooms.example'>"
      "<query xmlns='http://jabber.org/protocol/muc#admin'>"
      "<item affiliation='member' jid='a@chat.example'/><item affiliation='moderator' jid='b@c'/>"
      "<item affiliation='member'/></query></iq>"));
  // Results come in the order of the answers, not of the requests: the admin error was delivered
  // first, the member list second.
  ASSERT_EQ(results.values.size(), 2u);
  EXPECT_TRUE(results.values[0].error);
  EXPECT_EQ(results.values[0].room, "room@rooms.example");
  EXPECT_FALSE(results.values[1].error);
  // The item without a jid is dropped. The one with an unknown affiliation stays and gets 5, where
  // member gets 3.
  ASSERT_EQ(results.values[1].members.size(), 2u);
  EXPECT_EQ(results.values[1].members[0].affiliation, 3);
  EXPECT_EQ(results.values[1].members[1].affiliation, 5);
  // The owner request has had no answer, and those to the other two did not wake it.
  EXPECT_TRUE(tasks[1]->Blocked());
}

TEST(MucSetAffilTask, ReportsTheAnswerButLeavesItForOthers) {
  FakeTaskClient client;
  Collector<const MucManagerResult&> results;
  // Affiliation 5 goes out as the text "empty", as the expected stanza shows.
  MucSetAffilTask task(&client, MucManagerInfo{"room@rooms.example", "bob@chat.example", 5});
  task.Send();
  task.SignalResult.connect(&results, &Collector<const MucManagerResult&>::On);
  task.Start();
  EXPECT_EQ(client.TakeSent(),
            std::vector<std::string>{
                Canonical("<iq xmlns='jabber:client' type='set' to='room@rooms.example' id='1'>"
                          "<query xmlns='http://jabber.org/protocol/muc#admin'>"
                          "<item affiliation='empty' jid='bob@chat.example'/></query></iq>")});
  // Deliver returns false even though the answer fits: the task reports it and ends, yet leaves
  // the stanza to other listeners. The checks below prove that it was seen.
  EXPECT_FALSE(
      client.Deliver("<iq xmlns='jabber:client' type='error' id='1' from='room@rooms.example'/>"));
  ASSERT_EQ(results.values.size(), 1u);
  EXPECT_TRUE(results.values[0].second);
  EXPECT_EQ(results.values[0].first.jid, "bob@chat.example");
  EXPECT_TRUE(task.IsDone());
}

// The kick id comes from a counter shared by all kick tasks of the process, so its value depends
// on what ran before. The test reads the number from the first id and expects the next one from
// the second task: after kick7 comes kick8.
TEST(MucKickTask, RemovesAllNicksInOneIqWithAProcessWideId) {
  FakeTaskClient client;
  MucKickTask first(&client);
  first.Send(MucKickRequest{"room@rooms.example", "alice@chat.example/pc", {"a", "b", "c"}});
  MucKickTask second(&client);
  second.Send(MucKickRequest{"room@rooms.example", "alice@chat.example/pc", {"d"}});
  const std::string reason =
      "<reason xmlns='http://jabber.org/protocol/muc#admin'>Group owner kicked you out!</reason>";
  const std::string first_id = first.prepared()->Attr(net::kQnId);
  // Has to stop the test on failure, since the number is cut off after these four characters and
  // handed to std::stoi, which throws on text without digits.
  ASSERT_EQ(first_id.rfind("kick", 0), 0u);
  const int n = std::stoi(first_id.substr(4));
  EXPECT_EQ(second.prepared()->Attr(net::kQnId), "kick" + std::to_string(n + 1));
  EXPECT_EQ(
      first.prepared()->Str(),
      Canonical("<iq xmlns='jabber:client' from='alice@chat.example/pc' to='room@rooms.example'"
                " id='" +
                first_id +
                "' type='set'>"
                "<query xmlns='http://jabber.org/protocol/muc#admin'>"
                "<item nick='a' role='none'>" +
                reason +
                "</item>"
                "<item nick='b' role='none'>" +
                reason +
                "</item>"
                "<item nick='c' role='none'>" +
                reason + "</item></query></iq>"));

  first.Start();
  client.Run();
  // Differs from the real sender only in the capital R: the comparison is case-sensitive.
  EXPECT_FALSE(client.Deliver("<iq xmlns='jabber:client' type='result' id='" + first_id +
                              "' from='Room@rooms.example'/>"));
  // The right room with a foreign id. It works as long as the counter has not given this task 0.
  EXPECT_FALSE(client.Deliver(
      "<iq xmlns='jabber:client' type='result' id='kick0' from='room@rooms.example'/>"));
  EXPECT_TRUE(client.Deliver("<iq xmlns='jabber:client' type='result' id='" + first_id +
                             "' from='room@rooms.example'/>"));
  EXPECT_TRUE(first.IsDone());
  EXPECT_FALSE(first.HasError());
}

}  // namespace
}  // namespace jwtalk
