/*
 * Drives the two privacy-list tasks against a FakeTaskClient instead of a server. The query tests
 * build a Querying, look at the request or feed answers to Deliver, whose result tells whether the
 * task took the stanza. A list that the task accepts travels through SignalBlockedList into a
 * Collector. The set task is not started here; its prepared stanza is compared with the expected
 * XML in canonical form.
 */
#include "talk/privacy_tasks.h"

#include "fake_task_client.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using talk_test::Canonical;
using talk_test::Collector;
using talk_test::FakeTaskClient;
using JidList = std::vector<net::Jid>;

// The task is declared last because it is built from the client's address, and because members are
// destroyed in reverse order it also goes before the client and the collector it signals. The slot
// is connected before Start, so a report made from then on is not missed.
struct Querying {
  FakeTaskClient client;
  Collector<const JidList&> lists;
  QueryPrivacyListTask task{&client};
  Querying() {
    task.Send();
    task.SignalBlockedList.connect(&lists, &Collector<const JidList&>::On);
    task.Start();
  }
};

TEST(QueryPrivacyListTask, AsksForTheBlockedListAndReportsItsValues) {
  Querying q;
  FakeTaskClient& client = q.client;
  auto& lists = q.lists;
  QueryPrivacyListTask& task = q.task;
  EXPECT_EQ(client.TakeSent(),
            std::vector<std::string>{Canonical("<iq xmlns='jabber:client' type='get' id='1'>"
                                               "<query xmlns='jabber:iq:privacy'>"
                                               "<list name='blocked'/></query></iq>")});
  EXPECT_FALSE(
      client.Deliver("<iq xmlns='jabber:client' type='result' id='1' from='eve@chat.example'>"
                     "<query xmlns='jabber:iq:privacy'><list name='blocked'>"
                     "<item value='a@chat.example'/></list></query></iq>"));
  // A query without a list inside is not taken either. The task keeps waiting, which is why the
  // next stanza can still answer the same id.
  EXPECT_FALSE(
      client.Deliver("<iq xmlns='jabber:client' type='result' id='1'>"
                     "<query xmlns='jabber:iq:privacy'/></iq>"));
  // The list's name is not compared: 'other' is accepted. Of the three items the one with an empty
  // value is dropped, leaving b and c in document order.
  EXPECT_TRUE(
      client.Deliver("<iq xmlns='jabber:client' type='result' id='1'>"
                     "<query xmlns='jabber:iq:privacy'><list name='other'>"
                     "<item action='allow' value='b@chat.example'/><item value=''/>"
                     "<item value='c@chat.example' order='9'/></list></query></iq>"));
  ASSERT_EQ(lists.values.size(), 1u);
  EXPECT_EQ(lists.values[0], (JidList{net::Jid("b@chat.example"), net::Jid("c@chat.example")}));
  EXPECT_TRUE(task.IsDone());
  EXPECT_FALSE(task.HasError());
}

TEST(QueryPrivacyListTask, EndsInErrorWithoutAListOnAnErrorAnswer) {
  Querying q;
  EXPECT_TRUE(q.client.Deliver("<iq xmlns='jabber:client' type='error' id='1'/>"));
  EXPECT_TRUE(q.lists.values.empty());
  EXPECT_TRUE(q.task.HasError());
}

TEST(SendSetBlockedTask, SendsOneDenyItemPerJidInOrder) {
  struct Case {
    JidList jids;
    const char* items;
  };
  // An empty vector still gives a stanza, with an empty list element. With two JIDs both items
  // carry order 1, so the sequence shows in their position alone.
  const Case cases[] = {
      {{}, ""},
      {{net::Jid("a@chat.example"), net::Jid("b@chat.example")},
       "<item action='deny' type='jid' order='1' value='a@chat.example'/>"
       "<item action='deny' type='jid' order='1' value='b@chat.example'/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    FakeTaskClient client;
    SendSetBlockedTask task(&client);
    task.Send(c.jids);
    EXPECT_EQ(task.prepared()->Str(),
              Canonical(std::string("<iq xmlns='jabber:client' type='set' id='1'>"
                                    "<query xmlns='jabber:iq:privacy'><list name='blocked'>") +
                        c.items + "</list></query></iq>"));
  }
}

}  // namespace
}  // namespace jwtalk
