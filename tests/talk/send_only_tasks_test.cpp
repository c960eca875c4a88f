/*
 * Checks the stanzas of two tasks that send something and are given no answer here. The ping task
 * is run to its end, while the share task is judged by its prepared stanza without being started.
 */
#include "fake_task_client.h"
#include "talk/share_feed_task.h"
#include "talk/xmpp_ping_task.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using talk_test::Canonical;
using talk_test::FakeTaskClient;

TEST(XmppPingTask, PingsTheChatServiceAndEnds) {
  FakeTaskClient client;
  XmppPingTask task(&client);
  task.Send("alice@chat.example/pc");
  task.Start();
  client.Run();
  // Done without an answer having been delivered, so the task does not wait for the ping's result.
  EXPECT_TRUE(task.IsDone());
  EXPECT_EQ(client.TakeSent(),
            std::vector<std::string>{Canonical(
                "<iq xmlns='jabber:client' type='get' id='1' from='alice@chat.example/pc' "
                "to='chat.zarn.im'><ping xmlns='urn:xmpp:ping'/></iq>")});
}

TEST(ShareFeedTask, SendsTheShareAsACommonMessage) {
  FakeTaskClient client;
  ShareFeedTask task(&client);
  // The owner id goes out as a plain number, even when negative, and the angle brackets in the
  // comment have to be escaped to stay text.
  task.Send(FeedShareRequest{-1, "r9", "photo", "2", "look <here>"});
  EXPECT_EQ(task.prepared()->Str(),
            Canonical("<message xmlns='jabber:client' type='common'>"
                      "<xfeed xmlns='http://chat.zarn.im/xfeed' type='photo'>"
                      "<resid>r9</resid><ownerid>-1</ownerid><sharetype>2</sharetype>"
                      "<comment>look &lt;here&gt;</comment></xfeed></message>"));
}

}  // namespace
}  // namespace jwtalk
