/*
 * Checks that net::JingleAction turns into XML and back without loss, and that FromXml refuses
 * stanzas that break its rules. The offer travels as text, so escaping and parsing are covered
 * too, while the known terminate reasons go straight from one object to the other. Malformed
 * stanzas are written by hand and must still be well-formed XML to reach FromXml at all.
 */
#include "net/jingle_stanza.h"

#include "net/xml_element.h"

#include <gtest/gtest.h>

namespace {

using net::FileShareItem;

std::unique_ptr<net::XmlElement> Parse(const std::string& text) {
  return net::XmlElement::ForStr(text);
}

TEST(JingleAction, AnOfferSurvivesTheWireWholly) {
  net::JingleAction sent;
  sent.action = "session-initiate";
  sent.sid = "0123456789abcdef0123456789abcdef";
  sent.initiator = "ann@localhost/pc";
  sent.key = "ann@localhost";
  // Above 2147483647, so a reader that used a signed 32-bit number would fail here.
  sent.number = 4000000000u;
  // The name mixes non-ASCII text with &, < and >, which survive only if they are escaped. The
  // size 5000000000 does not fit in 32 bits.
  sent.manifest.items = {{FileShareItem::kFile, "报告 & <1>.doc", 5000000000u},
                         {FileShareItem::kImage, "a.png", 10, 640, 480},
                         {FileShareItem::kFolder, "photos", 0}};
  sent.transport = net::IceTransport{"ufrg",
                                     "pwpwpwpwpwpwpwpwpwpwpw",
                                     {{"1", 1, "127.0.0.1", 5000, 2130706431, "host"},
                                      {"2", 1, "203.0.113.9", 6000, 1694498815, "srflx"}}};
  auto got = net::JingleAction::FromXml(*Parse(sent.ToXml()->Str()));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->action, sent.action);
  EXPECT_EQ(got->sid, sent.sid);
  EXPECT_EQ(got->initiator, sent.initiator);
  EXPECT_EQ(got->key, sent.key);
  EXPECT_EQ(got->number, sent.number);
  ASSERT_EQ(got->manifest.items.size(), 3u);
  // The file and the folder leave width and height at their defaults, so the comparison also shows
  // that absent dimensions stay absent.
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& a = got->manifest.items[i];
    const auto& b = sent.manifest.items[i];
    EXPECT_EQ(std::tie(a.type, a.name, a.size, a.width, a.height),
              std::tie(b.type, b.name, b.size, b.width, b.height));
  }
  ASSERT_TRUE(got->transport);
  EXPECT_EQ(got->transport->ufrag, "ufrg");
  EXPECT_EQ(got->transport->password, "pwpwpwpwpwpwpwpwpwpwpw");
  ASSERT_EQ(got->transport->candidates.size(), 2u);
  // The sender never set protocol, so the expected "udp" is its default carried over the wire.
  const auto& c = got->transport->candidates[1];
  EXPECT_EQ(std::tie(c.foundation, c.component, c.ip, c.port, c.priority, c.type, c.protocol),
            std::make_tuple(std::string("2"), 1, std::string("203.0.113.9"), 6000,
                            uint32_t{1694498815}, std::string("srflx"), std::string("udp")));
}

TEST(JingleAction, TerminateReasonsAreKnownOnesOrAGeneralError) {
  for (const char* reason : {"success", "cancel", "decline", "gone", "timeout"}) {
    net::JingleAction sent;
    sent.action = "session-terminate";
    sent.sid = "s";
    sent.reason = reason;
    auto got = net::JingleAction::FromXml(*sent.ToXml());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->reason, reason);
  }
  // An unknown reason does not make the stanza invalid: the action is accepted and the reason
  // replaced.
  auto odd = net::JingleAction::FromXml(
      *Parse("<jingle xmlns='urn:xmpp:jingle:1' action='session-terminate' sid='s'>"
             "<reason><bogus/></reason></jingle>"));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->reason, "general-error");
}

TEST(JingleAction, MalformedActionsAreRefused) {
  const std::string kHead = "<jingle xmlns='urn:xmpp:jingle:1' sid='s' ";
  const std::string kTransport =
      "<transport xmlns='urn:xmpp:jingle:transports:ice-udp:1' ufrag='u' pwd='p'/>";
  // Wraps the items in an offer that is otherwise correct, so that a refusal comes from the one
  // thing the case changes.
  auto offer = [&](const std::string& items, const std::string& number = "1") {
    return kHead + "action='session-initiate'><content>" +
           "<description xmlns='jw:talk/fileshare' key='k' number='" + number + "'>" + items +
           "</description>" + kTransport + "</content></jingle>";
  };
  // The faults in order: an unsupported action, no sid, an accept and a transport-info without
  // transport, an empty manifest, a negative number, an unknown item type, a size that is
  // negative, not plain digits or absent, a width and a port that are not numbers, and another
  // namespace.
  const std::string kCases[] = {
      kHead + "action='content-add'/>",
      "<jingle xmlns='urn:xmpp:jingle:1' action='session-accept'><content>" + kTransport +
          "</content></jingle>",
      kHead + "action='session-accept'/>",
      kHead + "action='transport-info'><content/></jingle>",
      offer(""),
      offer("<item type='file' name='a' size='1'/>", "-1"),
      offer("<item type='program' name='a' size='1'/>"),
      offer("<item type='file' name='a' size='-1'/>"),
      offer("<item type='file' name='a' size='1e3'/>"),
      offer("<item type='file' name='a'/>"),
      offer("<item type='image' name='a' size='1' width='wide'/>"),
      kHead + "action='session-accept'><content>" +
          "<transport xmlns='urn:xmpp:jingle:transports:ice-udp:1' ufrag='u' pwd='p'>" +
          "<candidate component='1' foundation='1' ip='127.0.0.1' port='x' priority='1' " +
          "protocol='udp' type='host'/></transport></content></jingle>",
      "<jingle xmlns='urn:xmpp:jingle:2' action='session-terminate' sid='s'/>",
  };
  for (const auto& text : kCases) {
    SCOPED_TRACE(text);
    auto xml = Parse(text);
    // A text that is not XML would give null here and prove nothing about FromXml.
    ASSERT_TRUE(xml);
    EXPECT_FALSE(net::JingleAction::FromXml(*xml));
  }
}

}  // namespace
