/*
 * Checks how ReadSessionKeyTask asks for a key and which answers it takes, with a FakeTaskClient
 * in place of the server. Fetching sends and starts the task and collects what SignalSessionKey
 * reports, while Answer builds the results that the tests pass to Deliver.
 */
#include "talk/read_session_key_task.h"

#include "fake_task_client.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using talk_test::Canonical;
using talk_test::Collector;
using talk_test::FakeTaskClient;

// The attributes are pasted into the iq tag as they are, so a case can set or omit the sender. The
// key is the XML inside the query, and an empty string leaves the query without children.
std::string Answer(const std::string& attributes, const std::string& key) {
  return "<iq xmlns='jabber:client' type='result' " + attributes +
         "><query xmlns='http://chat.zarn.im/getsessionkey'>" + key + "</query></iq>";
}

struct Fetching {
  FakeTaskClient client;
  Collector<const std::string&> keys;
  ReadSessionKeyTask task{&client};
  Fetching() {
    task.Send();
    task.SignalSessionKey.connect(&keys, &Collector<const std::string&>::On);
    task.Start();
  }
};

TEST(ReadSessionKeyTask, AsksTheServerAndTakesOnlyItsOwnAnswer) {
  Fetching f;
  FakeTaskClient& client = f.client;
  auto& keys = f.keys;
  ReadSessionKeyTask& task = f.task;
  EXPECT_EQ(client.TakeSent(),
            std::vector<std::string>{
                Canonical("<iq xmlns='jabber:client' type='get' id='1'>"
                          "<query xmlns='http://chat.zarn.im/getsessionkey'/></iq>")});
  // A wrong id, a foreign sender and a missing sessionkey element are each refused without ending
  // the task, since the same task must still take the good answer that follows.
  EXPECT_FALSE(client.Deliver(Answer("id='2'", "<sessionkey>wrong-id</sessionkey>")));
  EXPECT_FALSE(client.Deliver(
      Answer("id='1' from='mallory@chat.example'", "<sessionkey>spoof</sessionkey>")));
  EXPECT_FALSE(client.Deliver(Answer("id='1'", "")));
  EXPECT_TRUE(keys.values.empty());
  EXPECT_TRUE(
      client.Deliver(Answer("id='1' from='chat.example'", "<sessionkey>k-123</sessionkey>")));
  EXPECT_EQ(keys.values, std::vector<std::string>{"k-123"});
  EXPECT_TRUE(task.IsDone());
  EXPECT_FALSE(task.HasError());
}

// An empty sessionkey element is a valid answer and reports an empty string, unlike a missing
// element, which is not taken. An error answer is taken but reports no key.
TEST(ReadSessionKeyTask, ReportsAnEmptyKeyAndFailsOnAnError) {
  Fetching empty;
  EXPECT_TRUE(empty.client.Deliver(Answer("id='1'", "<sessionkey/>")));
  EXPECT_EQ(empty.keys.values, std::vector<std::string>{""});

  Fetching refused;
  EXPECT_TRUE(refused.client.Deliver("<iq xmlns='jabber:client' type='error' id='1'/>"));
  EXPECT_TRUE(refused.keys.values.empty());
  EXPECT_TRUE(refused.task.HasError());
}

}  // namespace
}  // namespace jwtalk
