/*
 * Checks the XML made from a Message, then that a started task sends that same form through a fake
 * client. Expected stanzas pass through Canonical, so they are compared in one common notation.
 */
#include "talk/message_out_task.h"

#include "fake_task_client.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using talk_test::Canonical;

Message Chat(int32_t kind) {
  Message m(kind);
  m.to = net::Jid("bob@chat.example/pc");
  return m;
}

TEST(MessageOutTask, BuildsTheMessageStanza) {
  struct Case {
    const char* why;
    Message message;
    const char* expected;
  };
  // Ink is written in decimal: 0xFF0000 becomes 16711680. State 1 becomes composing.
  Message full = Chat(Message::kChat);
  full.body = "hi <you>";
  full.param = "u";
  full.has_format = true;
  full.ink = 0xFF0000;
  full.height = 12;
  full.bold = true;
  full.face = "Sans";
  full.state = 1;

  // Data and format are set on purpose: without a body neither is written.
  Message subject = Chat(Message::kGroupChat);
  subject.subject = "topic";
  subject.param = "u";
  subject.has_format = true;
  subject.face = "Sans";

  // State 6 is no chat state but an element in a namespace of its own.
  Message shake = Chat(Message::kChat);
  shake.state = 6;

  // An unknown kind leaves out the type attribute and an unknown state its element, rather than
  // failing.
  Message odd_kind = Chat(7);
  odd_kind.state = 9;

  const Case cases[] = {
      {"body, data, format and state", full,
       "<message xmlns='jabber:client' to='bob@chat.example' type='chat'>"
       "<body>hi &lt;you&gt;</body><usrdata xmlns='jw:ext'>u</usrdata>"
       "<format xmlns='jw:format' ink='16711680' height='12' bold='1' italic='0' face='Sans'/>"
       "<composing xmlns='http://jabber.org/protocol/chatstates'/></message>"},
      {"a subject alone", subject,
       "<message xmlns='jabber:client' to='bob@chat.example' type='groupchat'>"
       "<subject>topic</subject></message>"},
      {"shake", shake,
       "<message xmlns='jabber:client' to='bob@chat.example' type='chat'>"
       "<shake xmlns='http://chat.zarn.im/shake'/></message>"},
      {"other kind and state", odd_kind, "<message xmlns='jabber:client' to='bob@chat.example'/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(MakeMessageStanza(c.message)->Str(), Canonical(c.expected));
  }
}

TEST(MessageOutTask, SendsThePreparedMessage) {
  talk_test::FakeTaskClient client;
  auto task = std::make_unique<MessageOutTask>(&client);
  Message m = Chat(Message::kChat);
  m.body = "x";
  // The message has to be set before StartTask, which takes the task over and leaves this pointer
  // empty.
  task->Send(m);
  net::StartTask(std::move(task));
  EXPECT_EQ(client.TakeSent(), std::vector<std::string>{
                                   Canonical("<message xmlns='jabber:client' to='bob@chat.example'"
                                             " type='chat'><body>x</body></message>")});
}

}  // namespace
}  // namespace jwtalk
