/*
 * Drives vCard queries against a fake client: a stanza passed to Deliver plays the server's
 * answer, and the collector keeps each Roster that the task signals. The tests of the task build a
 * Querying, which sends its request at once, then deliver or withhold an answer and look at what
 * was collected. The test of long statuses needs no task and calls the parser and the cutting
 * function directly.
 */
#include "talk/vcard_out_task.h"

#include "fake_task_client.h"
#include "net/xml_element.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using talk_test::Canonical;
using talk_test::Collector;
using talk_test::FakeTaskClient;

// The members' order matters: the task holds a pointer to the client and signals into the
// collector, so it is declared last and destroyed first.
struct Querying {
  FakeTaskClient client;
  Collector<const Roster&> cards;
  vCardOutTask task{&client};
  explicit Querying(const char* jid) {
    task.MakeRequest(net::Jid(jid));
    task.SignalVcard.connect(&cards, &Collector<const Roster&>::On);
    // Short, so that the test of a silent server can outwait it; set before Start(), as is the
    // signal's connection.
    task.SetResponseTimeout(std::chrono::milliseconds(20));
    task.Start();
  }
};

TEST(vCardOutTask, AsksTheUserAndReadsTheCard) {
  Querying q("bob@chat.example");
  EXPECT_EQ(q.client.TakeSent(),
            std::vector<std::string>{Canonical("<iq xmlns='jabber:client' type='get' "
                                               "to='bob@chat.example' id='1'>"
                                               "<vCard xmlns='vcard-temp'/></iq>")});
  // STATUS sits inside the vCard under a namespace of its own, while vip and richstatus are
  // siblings of the vCard, so the reader has to look at both levels.
  EXPECT_TRUE(q.client.Deliver(
      "<iq xmlns='jabber:client' type='result' id='1' from='bob@chat.example'>"
      "<vCard xmlns='vcard-temp'><FN>Bob B</FN><PHOTO><EXTVAL>http://p/b.jpg</EXTVAL></PHOTO>"
      "<STATUS xmlns='jw:talk:vcard'>busy</STATUS></vCard><vip>2</vip>"
      "<richstatus>r</richstatus></iq>"));
  ASSERT_EQ(q.cards.values.size(), 1u);
  const Roster& r = q.cards.values[0];
  EXPECT_EQ(r.jid, net::Jid("bob@chat.example"));
  EXPECT_EQ(r.name, "Bob B");
  EXPECT_EQ(r.photo, "http://p/b.jpg");
  EXPECT_EQ(r.status, "busy");
  EXPECT_EQ(r.vip, 2);
  EXPECT_EQ(r.rich_status, "<a>r</a>");
  EXPECT_TRUE(q.task.IsDone());
}

TEST(vCardOutTask, TakesAnswersOnlyFromTheQueriedUser) {
  // Near misses, each wrong in one point: another sender, no sender at all, and the right sender
  // with an id that was not asked.
  const char* spoofed[] = {
      "<iq xmlns='jabber:client' type='result' id='1' from='mallory@chat.example'>"
      "<vCard xmlns='vcard-temp'><FN>Fake</FN></vCard></iq>",
      "<iq xmlns='jabber:client' type='result' id='1'><vCard xmlns='vcard-temp'/></iq>",
      "<iq xmlns='jabber:client' type='result' id='2' from='bob@chat.example'/>",
  };
  Querying q("bob@chat.example");
  for (const char* stanza : spoofed) {
    SCOPED_TRACE(stanza);
    // False means that the task left the stanza alone; one query faces all of them in turn.
    EXPECT_FALSE(q.client.Deliver(stanza));
  }
  EXPECT_TRUE(q.cards.values.empty());
}

TEST(vCardOutTask, TheOwnServerAnswersForTheOwnCard) {
  Querying q("alice@chat.example");
  // Without a sender, as in the answer refused for bob above; here it counts because the card
  // asked for is the account's own. The jid checked below therefore cannot come from the stanza.
  EXPECT_TRUE(
      q.client.Deliver("<iq xmlns='jabber:client' type='result' id='1'>"
                       "<vCard xmlns='vcard-temp'><FN>Me</FN></vCard></iq>"));
  ASSERT_EQ(q.cards.values.size(), 1u);
  EXPECT_EQ(q.cards.values[0].name, "Me");
  EXPECT_EQ(q.cards.values[0].jid, net::Jid("alice@chat.example")) << "the card says whose it is";
}

TEST(vCardOutTask, ReportsNothingForAnErrorOrSilenceSoThatTheNextRequestAsksAgain) {
  // The empty string stands for no answer at all.
  for (const char* answer :
       {"<iq xmlns='jabber:client' type='error' id='1' from='bob@chat.example'/>", ""}) {
    SCOPED_TRACE(*answer ? answer : "silence");
    Querying q("bob@chat.example");
    if (*answer) {
      EXPECT_TRUE(q.client.Deliver(answer)) << "the answer is the task's own";
    }
    // Goes past the 20 ms timeout, so that the silent case ends too.
    q.client.RunFor(100);
    EXPECT_TRUE(q.cards.values.empty());
    EXPECT_TRUE(q.task.IsDone()) << "the query ends all the same";
  }
}

TEST(vCardOutTask, ReportsTheJidAloneForEmptyCards) {
  struct Case {
    const char* answer;
    const char* rich;
  };
  // The first answer has no vCard element, the second a vCard with only an inline picture. Both
  // still produce one result instead of none.
  const Case cases[] = {
      {"<iq xmlns='jabber:client' type='result' id='1' from='bob@chat.example'><vip>3</vip>"
       "<richstatus>x</richstatus></iq>",
       "<a>x</a>"},
      {"<iq xmlns='jabber:client' type='result' id='1' from='bob@chat.example'>"
       "<vCard xmlns='vcard-temp'><PHOTO><BINVAL>AAAA</BINVAL></PHOTO></vCard></iq>",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Querying q("bob@chat.example");
    EXPECT_TRUE(q.client.Deliver(c.answer));
    ASSERT_EQ(q.cards.values.size(), 1u);
    // Built from the jid, with only the rich status added: the vip of 3 and the picture bytes are
    // not expected in the result.
    Roster expected = Roster::RosterFor(net::Jid("bob@chat.example"), Roster::kNone);
    expected.rich_status = c.rich;
    EXPECT_EQ(q.cards.values[0], expected);
  }
}

TEST(vCardOutTask, CutsALongStatusAtACharacterStart) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  struct Case {
    std::string status;
    std::size_t length;
  };
  // The limit of 420 counts bytes. 419 letters and a euro sign make 422 bytes, and byte 420 falls
  // inside the sign, so the cut moves back to 419. 500 continuation bytes hold no character start,
  // so nothing is left.
  const Case cases[] = {
      {std::string(420, 'a'), 420},
      {std::string(419, 'a') + euro, 419},
      {std::string(421, 'a'), 420},
      {std::string(500, '\x82'), 0},
  };
  auto iq = net::XmlElement::ForStr(
      "<iq xmlns='jabber:client' type='result' from='b@c'><vCard xmlns='vcard-temp'>"
      "<STATUS xmlns='jw:talk:vcard'>" +
      std::string(419, 'a') + euro + "</STATUS></vCard></iq>");
  ASSERT_NE(iq, nullptr);
  // The parser applies the same cut by itself: the 422 bytes come out as 419.
  EXPECT_EQ(ParseVcardResult(*iq).status, std::string(419, 'a'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.size());
    EXPECT_EQ(CutAtCharacterStart(c.status, 420).size(), c.length);
  }
}

}  // namespace
}  // namespace jwtalk
