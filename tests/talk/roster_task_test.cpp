/*
 * Runs RosterTask against a FakeTaskClient and calls ParseRosterItems directly on parsed XML.
 * StartRosterTask sends the request, connects a receiver and starts the task; each report reaches
 * the receiver as a pair of the roster items and an error flag. The tests cover the request, which
 * items are reported, which stanzas are left alone, and the two ways to an error: an error answer
 * and a timeout.
 */
#include "talk/roster_task.h"

#include "fake_task_client.h"
#include "net/xml_element.h"

#include <gtest/gtest.h>

#include <optional>

namespace jwtalk {
namespace {

using talk_test::Canonical;
using talk_test::FakeTaskClient;

class RosterReceiver : public sigslot::has_slots<> {
 public:
  void OnRoster(const RosterResult& result) { results.push_back(result); }
  std::vector<RosterResult> results;
};

// The receiver is connected while the task is still owned here, before StartTask takes it over.
// The returned pointer therefore does not own the task. A receiver that is destroyed first is
// disconnected by has_slots.
RosterTask* StartRosterTask(FakeTaskClient& client, RosterReceiver& receiver) {
  auto task = std::make_unique<RosterTask>(&client);
  task->Send();
  task->SignalRoster.connect(&receiver, &RosterReceiver::OnRoster);
  return net::StartTask(std::move(task));
}

TEST(RosterTask, SendsAnEmptyRosterGet) {
  FakeTaskClient client;
  RosterReceiver receiver;
  StartRosterTask(client, receiver);
  EXPECT_EQ(
      client.TakeSent(),
      std::vector<std::string>{Canonical(
          "<iq xmlns='jabber:client' type='get' id='1'><query xmlns='jabber:iq:roster'/></iq>")});
}

TEST(RosterTask, ReportsOnlyTwoWayItemsWithNamesAndGroups) {
  FakeTaskClient client;
  RosterReceiver receiver;
  StartRosterTask(client, receiver);
  // Six items go in and two come out: the subscriptions to, from and none are left out, and so is
  // the item with an empty jid.
  EXPECT_TRUE(client.Deliver(
      "<iq xmlns='jabber:client' type='result' id='1' from='alice@chat.example'>"
      "<query xmlns='jabber:iq:roster'>"
      "<item jid='bob@chat.example' subscription='both' name='Bob'><group>Work</group>"
      "<group></group><group>Friends</group></item>"
      "<item jid='carol@chat.example' subscription='both'/>"
      "<item jid='dan@chat.example' subscription='to'/>"
      "<item jid='eve@chat.example' subscription='from'/>"
      "<item jid='fay@chat.example' subscription='none'/>"
      "<item jid='' subscription='both'/>"
      "</query></iq>"));
  ASSERT_EQ(receiver.results.size(), 1u);
  const auto& [items, error] = receiver.results[0];
  EXPECT_FALSE(error);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].jid, net::Jid("bob@chat.example"));
  EXPECT_EQ(items[0].name, "Bob");
  // The empty group element between the two named ones is dropped.
  EXPECT_EQ(items[0].groups, (std::vector<std::string>{"Work", "Friends"}));
  EXPECT_EQ(items[0].operation, Roster::kPresent);
  // Carol's item has no name attribute, so the part of her jid before the @ is used.
  EXPECT_EQ(items[1].name, "carol");
  EXPECT_EQ(items[1].vip, net::Status::kNoVip);
}

TEST(RosterTask, TakesOnlyItsOwnAnswerFromTheOwnAccount) {
  struct Case {
    const char* why;
    const char* stanza;
  };
  const Case cases[] = {
      {"another id",
       "<iq xmlns='jabber:client' type='result' id='9'><query xmlns='jabber:iq:roster'/></iq>"},
      {"another user",
       "<iq xmlns='jabber:client' type='result' id='1' from='mallory@chat.example'>"
       "<query xmlns='jabber:iq:roster'/></iq>"},
      {"a result without a query", "<iq xmlns='jabber:client' type='result' id='1'/>"},
      {"not an iq", "<message xmlns='jabber:client' id='1'/>"},
  };
  // A new client and task for each case keep the expected id at 1 and stop one stanza from
  // influencing the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakeTaskClient client;
    RosterReceiver receiver;
    StartRosterTask(client, receiver);
    EXPECT_FALSE(client.Deliver(c.stanza));
    EXPECT_TRUE(receiver.results.empty());
  }
}

// The error is taken although its sender is the server's domain and not the account. It still
// produces exactly one result, so the receiver hears of the failure.
TEST(RosterTask, ReportsAnErrorAnswerWithTheFlagAndAnEmptyList) {
  FakeTaskClient client;
  RosterReceiver receiver;
  StartRosterTask(client, receiver);
  EXPECT_TRUE(
      client.Deliver("<iq xmlns='jabber:client' type='error' id='1' from='chat.example'/>"));
  ASSERT_EQ(receiver.results.size(), 1u);
  EXPECT_TRUE(receiver.results[0].first.empty());
  EXPECT_TRUE(receiver.results[0].second);
}

TEST(RosterTask, ReportsAnErrorWhenNoAnswerComesInTime) {
  FakeTaskClient client;
  RosterReceiver receiver;
  // Built by hand instead of through StartRosterTask, because the timeout has to be set before the
  // task starts. No answer is delivered, and running for 100 ms leaves ample room for the 20 ms to
  // pass.
  auto task = std::make_unique<RosterTask>(&client);
  task->Send();
  task->SetResponseTimeout(std::chrono::milliseconds(20));
  task->SignalRoster.connect(&receiver, &RosterReceiver::OnRoster);
  net::StartTask(std::move(task));
  client.RunFor(100);
  ASSERT_EQ(receiver.results.size(), 1u);
  EXPECT_TRUE(receiver.results[0].second);
}

TEST(ParseRosterItems, CountsSkippedItemsAndLeavesARemovedItemUnnamed) {
  auto query = net::XmlElement::ForStr(
      "<query xmlns='jabber:iq:roster'><item jid='bob@chat.example' subscription='remove'/>"
      "<item jid='@' subscription='both'/><item jid='x@y' subscription='to'/></query>");
  std::vector<Roster> list;
  // The return value counts the items seen, not those stored: three are read, but the one with '@'
  // as its jid adds nothing to the list.
  EXPECT_EQ(ParseRosterItems(list, *query, ""), 3);
  ASSERT_EQ(list.size(), 2u);
  // A removed item gets no fallback name, so it stays empty instead of becoming "bob", while x@y
  // is named "x".
  EXPECT_EQ(list[0].operation, Roster::kRemoved);
  EXPECT_EQ(list[0].name, "");
  // The one-way item is kept here with kNone, whereas the result that RosterTask reports leaves
  // such items out.
  EXPECT_EQ(list[1].operation, Roster::kNone);
  EXPECT_EQ(list[1].name, "x");
}

}  // namespace
}  // namespace jwtalk
