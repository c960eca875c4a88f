/*
 * Checks how incoming message stanzas become Message values: which types are taken, and how body,
 * subject, format, state and delay are read. Most tests parse a stanza directly against a fixed
 * clock; the last one runs the task on a fake client and watches both its signal and whether it
 * claims the stanza.
 */
#include "talk/message_push_task.h"

#include "fake_task_client.h"
#include "net/xml_element.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

// This is 2023-11-14T22:13:20Z, twenty seconds after the stamps in the delay test.
constexpr int64_t kNow = 1700000000;

// An empty result means the stanza is not taken as a chat message.
std::optional<Message> Parse(const std::string& children, const std::string& type = "chat") {
  // An empty type: the message carries no type at all.
  auto stanza = net::XmlElement::ForStr(
      "<message xmlns='jabber:client'" + (type.empty() ? "" : " type='" + type + "'") +
      " from='bob@chat.example/pc' to='alice@chat.example/pc'>" + children + "</message>");
  EXPECT_NE(stanza, nullptr);
  return ParseChatMessage(*stanza, kNow);
}

// A normal message, or one of no type, is a person's message as well (standard clients send
// them): it is taken as a one-to-one message when it has a body.
TEST(MessagePushTask, TakesChatGroupChatAndNormalMessages) {
  struct Case {
    const char* type;
    int32_t kind;  // 0: not taken
  };
  // A missing type counts as normal and gives kind 1; headline, error and unknown types are
  // refused even with a body.
  const Case cases[] = {{"chat", 1},     {"groupchat", 2}, {"normal", 1}, {"", 1},
                        {"headline", 0}, {"error", 0},     {"common", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const auto message = Parse("<body>hi</body>", c.type);
    // Must stop the test on a mismatch, since the checks below read a message that a refused
    // stanza does not have.
    ASSERT_EQ(message.has_value(), c.kind != 0);
    if (message) {
      EXPECT_EQ(message->type, c.kind);
      EXPECT_EQ(message->body, "hi");
      EXPECT_EQ(message->from, net::Jid("bob@chat.example/pc"));
      EXPECT_EQ(message->to, net::Jid("alice@chat.example/pc"));
      EXPECT_EQ(message->time, kNow);
      EXPECT_FALSE(message->delayed);
    }
  }
  // Without a body a normal message is no person's text (a receipt, a notice of the server);
  // a room's invitation carries a body for old clients but is the invitation listener's.
  EXPECT_FALSE(Parse("<composing xmlns='http://jabber.org/protocol/chatstates'/>", "normal"));
  // An empty body element counts as no body.
  EXPECT_FALSE(Parse("<body></body>", ""));
  EXPECT_FALSE(
      Parse("<body>ann invited you</body><x xmlns='http://jabber.org/protocol/muc#user'>"
            "<invite from='ann@chat.example'/></x>",
            ""));
}

// The body wins: a subject beside it is dropped, not kept as extra text.
TEST(MessagePushTask, ReadsTheSubjectOnlyWithoutABody) {
  const auto both = Parse("<subject>topic</subject><body>hi</body>");
  EXPECT_EQ(both->subject, "");
  const auto subject_only = Parse("<subject>topic</subject>", "groupchat");
  EXPECT_EQ(subject_only->body, "");
  EXPECT_EQ(subject_only->subject, "topic");
}

TEST(MessagePushTask, AcceptsAFormatOnlyWhenEveryAttributeIsInRange) {
  struct Case {
    const char* attributes;
    bool has_format;
  };
  // Ink may go up to 16777215, which is 0xFFFFFF; one more or a negative value is refused. Height
  // 8 passes while 7 and 51 do not. A missing face refuses the format, but an empty ink and
  // missing bold and italic are accepted.
  const Case cases[] = {
      {"ink='16777215' height='8' bold='2' italic='0' face='Sans'", true},
      {"ink='16777216' height='8' bold='0' italic='0' face='Sans'", false},
      {"ink='-1' height='8' bold='0' italic='0' face='Sans'", false},
      {"ink='255' height='51' bold='0' italic='0' face='Sans'", false},
      {"ink='255' height='7' bold='0' italic='0' face='Sans'", false},
      {"ink='255' height='50' bold='0' italic='0'", false},
      {"ink='' height='12' face='Sans'", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    const auto message =
        Parse(std::string("<body>x</body><format xmlns='jw:format' ") + c.attributes + "/>");
    EXPECT_EQ(message->has_format, c.has_format);
    // One bad attribute discards the whole format: the face and height stay unset even where they
    // were readable themselves.
    if (!c.has_format) {
      EXPECT_EQ(message->face, "");
      EXPECT_EQ(message->height, 0);
    }
  }
  const auto first = Parse(
      "<body>x</body><format xmlns='jw:format' ink='16777215' height='8' bold='2' italic='1'"
      " face='Sans'/><usrdata xmlns='jw:ext'>u1</usrdata>");
  EXPECT_EQ(first->ink, 0xFFFFFF);
  EXPECT_EQ(first->height, 8);
  // Any accepted number but zero would be too much to claim; what is shown is that bold='2' reads
  // as true.
  EXPECT_TRUE(first->bold);
  EXPECT_TRUE(first->italic);
  EXPECT_EQ(first->face, "Sans");
  EXPECT_EQ(first->param, "u1");
}

TEST(MessagePushTask, ReadsShakeBeforeChatStates) {
  struct Case {
    const char* children;
    int32_t state;
  };
  // Shake gives 6 even when it follows a chat state. Another element in its namespace is passed
  // over, so paused still gives 2. An unknown chat state gives -1, and a shake without its
  // namespace counts as no state, 0.
  const Case cases[] = {
      {"<composing xmlns='http://jabber.org/protocol/chatstates'/>", 1},
      {"<gone xmlns='http://jabber.org/protocol/chatstates'/>", 5},
      {"<typing xmlns='http://jabber.org/protocol/chatstates'/>", -1},
      {"<active xmlns='http://jabber.org/protocol/chatstates'/>"
       "<shake xmlns='http://chat.zarn.im/shake'/>",
       6},
      {"<other xmlns='http://chat.zarn.im/shake'/>"
       "<paused xmlns='http://jabber.org/protocol/chatstates'/>",
       2},
      {"<shake/>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    EXPECT_EQ(Parse(c.children)->state, c.state);
  }
}

TEST(MessagePushTask, TakesTheTimeOfADelayStamp) {
  const auto delayed =
      Parse("<body>x</body><delay xmlns='urn:xmpp:delay' stamp='2023-11-14T22:13:00Z'/>");
  EXPECT_TRUE(delayed->delayed);
  EXPECT_EQ(delayed->stamp, "2023-11-14T22:13:00Z");
  // 22:13:00 is twenty seconds before kNow, so the time comes from the stamp and not from the
  // clock.
  EXPECT_EQ(delayed->time, kNow - 20);
  const auto fraction =
      Parse("<body>x</body><delay xmlns='urn:xmpp:delay' stamp='2023-11-14T22:13:00.250Z'/>");
  EXPECT_EQ(fraction->time, kNow - 20) << "fractions of a second are ignored";

  const auto bad = Parse("<body>x</body><delay xmlns='urn:xmpp:delay' stamp='yesterday'/>");
  // An unreadable stamp still marks the message as delayed and is kept as text; only the time
  // falls back to the clock.
  EXPECT_TRUE(bad->delayed);
  EXPECT_EQ(bad->stamp, "yesterday");
  EXPECT_EQ(bad->time, kNow);
}

class MessageReceiver : public sigslot::has_slots<> {
 public:
  // Keeps copies, so the messages can be checked after the delivery is over.
  void OnMessage(const Message& message) { messages.push_back(message); }
  std::vector<Message> messages;
};

TEST(MessagePushTask, ClaimsAndReportsWhatItTakes) {
  talk_test::FakeTaskClient client;
  MessageReceiver receiver;
  auto task = std::make_unique<MessagePushTask>(&client);
  // Connected before the start, because StartTask takes the task away.
  task->SignalMessage.connect(&receiver, &MessageReceiver::OnMessage);
  net::StartTask(std::move(task));
  EXPECT_TRUE(client.Deliver(
      "<message xmlns='jabber:client' type='chat' from='b@c'><body>1</body></message>"));
  // A type that is not taken is left unclaimed and raises no signal, so the receiver still holds
  // just the first message.
  EXPECT_FALSE(client.Deliver("<message xmlns='jabber:client' type='common' from='b@c'/>"));
  ASSERT_EQ(receiver.messages.size(), 1u);
  EXPECT_EQ(receiver.messages[0].body, "1");
}

}  // namespace
}  // namespace jwtalk
