/*
 * Feeds stanzas as XML text to the roster and presence tasks through a fake client, then compares
 * what the tasks signal and send. A listening task is built on the heap, gets its signal
 * connected, and is handed to net::StartTask; after that the result of Deliver tells whether the
 * stanza was claimed. A sending task stays on the stack: Send prepares its stanza, Start and
 * client.Run let it work, and a delivered answer may end it. Expected stanzas go through
 * Canonical, so the tests compare one normal form of the XML rather than the exact spelling.
 */
#include "talk/subscription_tasks.h"

#include "fake_task_client.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using talk_test::Canonical;
using talk_test::Collector;
using talk_test::FakeTaskClient;

// A push with two items must arrive as one signal holding a vector of two, in document order. The
// first item has no name attribute, which must read as an empty name. The reply swaps the
// addresses: the push's from becomes the reply's to, and its id, push1, is repeated.
TEST(WaitSubscriptionTask, ReportsEveryItemOfAPushFromTheOwnAccountAndAcknowledgesIt) {
  FakeTaskClient client;
  Collector<const std::vector<Roster>&> pushes;
  auto task = std::make_unique<WaitSubscriptionTask>(&client);
  // The signal has to be connected before StartTask, because the move gives the task away and the
  // local pointer can't be used afterwards.
  task->SignalRosterPush.connect(&pushes, &Collector<const std::vector<Roster>&>::On);
  net::StartTask(std::move(task));

  EXPECT_TRUE(client.Deliver(
      "<iq xmlns='jabber:client' type='set' id='push1' from='alice@chat.example'>"
      "<query xmlns='jabber:iq:roster'><item jid='bob@chat.example' subscription='remove'/>"
      "<item jid='carol@chat.example' subscription='to' name='C'/></query></iq>"));
  ASSERT_EQ(pushes.values.size(), 1u);
  ASSERT_EQ(pushes.values[0].size(), 2u);
  EXPECT_EQ(pushes.values[0][0].operation, Roster::kRemoved);
  EXPECT_EQ(pushes.values[0][0].name, "");
  EXPECT_EQ(pushes.values[0][1].name, "C");
  // Comparing with a one-element list also proves that two items in one push produce a single
  // acknowledgement, not one for each item.
  EXPECT_EQ(client.TakeSent(),
            std::vector<std::string>{Canonical("<iq xmlns='jabber:client' type='result' "
                                               "to='alice@chat.example' id='push1'/>")});
}

// Each stanza is off in its own way: the first comes from another user's full address, the second
// from a foreign domain, the third is a result instead of a set, and the fourth has its query in a
// different namespace.
TEST(WaitSubscriptionTask, LeavesPushesItMustNotTrust) {
  const char* stanzas[] = {
      "<iq xmlns='jabber:client' type='set' id='p' from='mallory@chat.example/x'>"
      "<query xmlns='jabber:iq:roster'><item jid='bob@chat.example' "
      "subscription='both'/></query></iq>",
      "<iq xmlns='jabber:client' type='set' id='p' from='evil.example'>"
      "<query xmlns='jabber:iq:roster'/></iq>",
      "<iq xmlns='jabber:client' type='result' id='p'><query xmlns='jabber:iq:roster'/></iq>",
      "<iq xmlns='jabber:client' type='set' id='p'><query xmlns='jabber:iq:privacy'/></iq>",
  };
  for (const char* stanza : stanzas) {
    SCOPED_TRACE(stanza);
    FakeTaskClient client;
    Collector<const std::vector<Roster>&> pushes;
    auto task = std::make_unique<WaitSubscriptionTask>(&client);
    task->SignalRosterPush.connect(&pushes, &Collector<const std::vector<Roster>&>::On);
    net::StartTask(std::move(task));
    // Leaving a stanza means three things: it isn't claimed, nothing is signalled, and nothing is
    // sent. A task that acknowledged before it looked at the sender would fail the last check.
    EXPECT_FALSE(client.Deliver(stanza));
    EXPECT_TRUE(pushes.values.empty());
    EXPECT_TRUE(client.TakeSent().empty());
  }
}

// The table pins which roster fields reach the item. kPresent gives subscription 'both' with name
// and groups, and an empty name leaves the attribute out. kRemoved drops the group "Work" although
// it is set. kNone keeps the name but writes neither a subscription nor the group.
TEST(SendSubscriptionTask, BuildsTheRosterUpdateOfEachOperation) {
  struct Case {
    int32_t operation;
    std::vector<std::string> groups;
    const char* name;
    const char* item;
  };
  const Case cases[] = {
      {Roster::kPresent,
       {"Work", "Home"},
       "Bob",
       "<item jid='bob@chat.example' name='Bob' subscription='both'><group>Work</group>"
       "<group>Home</group></item>"},
      {Roster::kPresent, {}, "", "<item jid='bob@chat.example' subscription='both'/>"},
      {Roster::kRemoved, {"Work"}, "", "<item jid='bob@chat.example' subscription='remove'/>"},
      {Roster::kNone, {"Work"}, "Bob", "<item jid='bob@chat.example' name='Bob'/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    FakeTaskClient client;
    SendSubscriptionTask task(&client);
    Roster roster = Roster::RosterFor(net::Jid("bob@chat.example"), c.operation);
    roster.name = c.name;
    roster.groups = c.groups;
    // The task isn't started here; Send alone has to leave the finished stanza in prepared().
    // Client and task are new in each round, and each round expects id 1 again.
    task.Send(roster);
    EXPECT_EQ(task.prepared()->Str(),
              Canonical(std::string("<iq xmlns='jabber:client' type='set' id='1'>"
                                    "<query xmlns='jabber:iq:roster'>") +
                        c.item + "</query></iq>"));
  }
}

TEST(SendSubscriptionTask, EndsOnAResultAndFailsOnAnErrorOrSilence) {
  struct Case {
    const char* answer;  // null: none
    bool error;
  };
  const Case cases[] = {
      {"<iq xmlns='jabber:client' type='result' id='1' from='chat.example'/>", false},
      {"<iq xmlns='jabber:client' type='error' id='1'/>", true},
      {nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "no answer");
    FakeTaskClient client;
    SendSubscriptionTask task(&client);
    // Short, so that in the round without an answer the timeout expires within the RunFor(100)
    // below.
    task.SetResponseTimeout(std::chrono::milliseconds(20));
    task.Send(Roster::RosterFor(net::Jid("bob@chat.example"), Roster::kPresent));
    task.Start();
    client.Run();
    // This result has the right id but comes from the contact, so it must be declined. If it were
    // taken, the task would already have ended and the error and silence rounds would see no
    // error.
    EXPECT_FALSE(
        client.Deliver("<iq xmlns='jabber:client' type='result' id='1' from='bob@chat.example'/>"));
    if (c.answer != nullptr) {
      EXPECT_TRUE(client.Deliver(c.answer));
    } else {
      client.RunFor(100);
    }
    // A failed task counts as done too, so HasError is what tells the outcomes apart.
    EXPECT_TRUE(task.IsDone());
    EXPECT_EQ(task.HasError(), c.error);
  }
}

// No answer is delivered: the task must be done once its presence is sent. The operation picks the
// type attribute, and kPresent gives a presence with no type at all.
TEST(SendSubscribeTask, SendsTheSubscriptionPresenceAndEnds) {
  struct Case {
    int32_t operation;
    const char* expected;
  };
  const Case cases[] = {
      {Roster::kSubscribe,
       "<presence xmlns='jabber:client' to='bob@chat.example' type='subscribe'/>"},
      {Roster::kSubscribed,
       "<presence xmlns='jabber:client' to='bob@chat.example' type='subscribed'/>"},
      {Roster::kUnsubscribed,
       "<presence xmlns='jabber:client' to='bob@chat.example' type='unsubscribed'/>"},
      {Roster::kPresent, "<presence xmlns='jabber:client' to='bob@chat.example'/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    FakeTaskClient client;
    SendSubscribeTask task(&client);
    task.Send(Roster::RosterFor(net::Jid("bob@chat.example"), c.operation));
    task.Start();
    client.Run();
    EXPECT_TRUE(task.IsDone());
    EXPECT_EQ(client.TakeSent(), std::vector<std::string>{Canonical(c.expected)});
  }
}

// Holds the three parts that a reported request needs: a nick, a photo address inside EXTVAL, and
// a status text. The incomplete cases below each lack one of them.
constexpr char kFullRequest[] =
    "<nick xmlns='http://jabber.org/protocol/nick'>Bob</nick>"
    "<x xmlns='vcard-temp:x:update'><photo><EXTVAL>http://p/b.jpg</EXTVAL></photo></x>"
    "<status>let me in</status>";

// Three types are reported when the request is complete, while "unsubscribe" is left even with all
// parts present. The last three cases lack the nick, the EXTVAL inside the photo, and the status,
// in that order.
TEST(WaitSubscribeTask, ReportsOnlyCompleteFriendRequests) {
  struct Case {
    std::string type;
    std::string children;
    int32_t operation;  // 0: left
    // The vip the request should carry: an element with 4 gives 4, while a missing element or the
    // text "x" gives kNoVip.
    int32_t vip;
  };
  const Case cases[] = {
      {"subscribe", kFullRequest, Roster::kSubscribe, net::Status::kNoVip},
      {"subscribed", std::string(kFullRequest) + "<vip>4</vip>", Roster::kSubscribed, 4},
      {"unsubscribed", std::string(kFullRequest) + "<vip>x</vip>", Roster::kUnsubscribed,
       net::Status::kNoVip},
      {"unsubscribe", kFullRequest, 0, 0},
      {"subscribe",
       "<x xmlns='vcard-temp:x:update'><photo><EXTVAL>p</EXTVAL></photo></x><status>s</status>", 0,
       0},
      {"subscribe",
       "<nick xmlns='http://jabber.org/protocol/nick'>B</nick><x xmlns='vcard-temp:x:update'>"
       "<photo/></x><status>s</status>",
       0, 0},
      {"subscribe",
       "<nick xmlns='http://jabber.org/protocol/nick'>B</nick><x xmlns='vcard-temp:x:update'>"
       "<photo><EXTVAL>p</EXTVAL></photo></x>",
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + c.children);
    FakeTaskClient client;
    Collector<const Roster&> requests;
    auto task = std::make_unique<WaitSubscribeTask>(&client);
    task->SignalSubscribe.connect(&requests, &Collector<const Roster&>::On);
    net::StartTask(std::move(task));
    const bool taken =
        client.Deliver("<presence xmlns='jabber:client' from='bob@chat.example' type='" + c.type +
                       "'>" + c.children + "</presence>");
    EXPECT_EQ(taken, c.operation != 0);
    // Stops the test on a wrong count, since values[0] is read below.
    ASSERT_EQ(requests.values.size(), taken ? 1u : 0u);
    if (taken) {
      const Roster& r = requests.values[0];
      EXPECT_EQ(r.jid, net::Jid("bob@chat.example"));
      EXPECT_EQ(r.operation, c.operation);
      EXPECT_EQ(r.name, "Bob");
      EXPECT_EQ(r.photo, "http://p/b.jpg");
      EXPECT_EQ(r.status, "let me in");
      EXPECT_EQ(r.vip, c.vip);
    }
  }
}

// Leading digits count and the rest is ignored: "12abc" gives 12, and "abc" gives 0 but is still
// reported and acknowledged. An empty or missing element makes the task decline the push. The
// domain and the own account are accepted as senders, another user isn't.
TEST(WaitBuddyApplyCount, ReadsTheLeadingDigitsOfAServicePush) {
  struct Case {
    const char* from;
    const char* count;  // null: no applycount element
    bool taken;
    int32_t value;
  };
  const Case cases[] = {
      {"chat.example", "12abc", true, 12},  {"chat.example", "abc", true, 0},
      {"alice@chat.example", "3", true, 3}, {"chat.example", "", false, 0},
      {"chat.example", nullptr, false, 0},  {"mallory@chat.example", "5", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + (c.count ? c.count : "(none)"));
    FakeTaskClient client;
    Collector<int32_t> counts;
    auto task = std::make_unique<WaitBuddyApplyCount>(&client);
    task->SignalApplyCount.connect(&counts, &Collector<int32_t>::On);
    net::StartTask(std::move(task));
    std::string inner;
    // Keeps two cases apart: an empty string still writes an empty applycount element, while null
    // writes none.
    if (c.count != nullptr) {
      inner = std::string("<applycount>") + c.count + "</applycount>";
    }
    EXPECT_EQ(
        client.Deliver(std::string("<iq xmlns='jabber:client' type='set' id='n1' from='") + c.from +
                       "'><query xmlns='http://chat.zarn.im/buddyapplycount'>" + inner +
                       "</query></iq>"),
        c.taken);
    ASSERT_EQ(counts.values.size(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_EQ(counts.values[0], c.value);
      EXPECT_EQ(client.TakeSent().size(), 1u);  // the acknowledgement
    }
  }
}

}  // namespace
}  // namespace jwtalk
