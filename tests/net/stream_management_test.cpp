#include "net/stream_management.h"

#include "net/xmpp_constants.h"

#include <gtest/gtest.h>

namespace {

using net::StreamManagement;
using net::XmlElement;

XmlElement Message(int number) {
  XmlElement message(net::kQnMessage);
  message.SetAttr(net::kQnId, std::to_string(number));
  return message;
}

StreamManagement Enabled(const std::string& enabled_xml) {
  StreamManagement sm;
  (void)sm.MakeEnable();
  sm.OnEnabled(*XmlElement::ForStr(enabled_xml));
  return sm;
}

// An acknowledgement drops exactly the stanzas it counts; a count beyond what was sent, or one
// going back (which the 32-bit arithmetic sees as huge), drops nothing.
TEST(StreamManagement, AcknowledgementsDropExactlyWhatTheyCount) {
  StreamManagement sm = Enabled("<enabled xmlns='urn:xmpp:sm:3' id='s1' resume='true' max='300'/>");
  EXPECT_TRUE(sm.resumable());
  EXPECT_EQ(sm.max_seconds(), 300);
  for (int i = 0; i < 4; ++i) {
    sm.Sent(Message(i));
  }
  EXPECT_FALSE(sm.Acknowledge(5)) << "five handled of four sent";
  EXPECT_EQ(sm.unacknowledged().size(), 4U);
  EXPECT_TRUE(sm.Acknowledge(3));
  ASSERT_EQ(sm.unacknowledged().size(), 1U);
  EXPECT_EQ(sm.unacknowledged().front()->Attr(net::kQnId), "3");
  EXPECT_TRUE(sm.Acknowledge(3)) << "a repeated count drops nothing more";
  EXPECT_FALSE(sm.Acknowledge(2));
  EXPECT_EQ(sm.unacknowledged().size(), 1U);

  const auto taken = sm.TakeUnacknowledged();
  ASSERT_EQ(taken.size(), 1U);
  EXPECT_EQ(taken[0]->Attr(net::kQnId), "3");
  EXPECT_FALSE(sm.active()) << "the counting ends with the session";
}

// Received stanzas count from the server's <enabled/> on; the resumption names the session and
// that count.
TEST(StreamManagement, TheResumptionCarriesTheSessionAndWhatWasReceived) {
  StreamManagement sm;
  (void)sm.MakeEnable();
  sm.CountReceived();  // before <enabled/>: the server does not count it either
  sm.OnEnabled(*XmlElement::ForStr("<enabled xmlns='urn:xmpp:sm:3' id='abc' resume='1'/>"));
  sm.CountReceived();
  sm.CountReceived();
  EXPECT_EQ(sm.MakeAnswer().Str(), "<a xmlns=\"urn:xmpp:sm:3\" h=\"2\"/>");
  EXPECT_EQ(sm.MakeResume().Str(), "<resume xmlns=\"urn:xmpp:sm:3\" previd=\"abc\" h=\"2\"/>");

  for (const char* enabled : {"<enabled xmlns='urn:xmpp:sm:3' resume='true'/>",
                              "<enabled xmlns='urn:xmpp:sm:3' id='x'/>"}) {
    EXPECT_FALSE(Enabled(enabled).resumable()) << enabled;
  }
  uint32_t handled = 7;
  for (const char* answer :
       {"<a xmlns='urn:xmpp:sm:3'/>", "<a xmlns='urn:xmpp:sm:3' h=''/>",
        "<a xmlns='urn:xmpp:sm:3' h='-1'/>", "<a xmlns='urn:xmpp:sm:3' h='4294967296'/>",
        "<a xmlns='urn:xmpp:sm:3' h='3x'/>"}) {
    EXPECT_FALSE(StreamManagement::ReadHandled(*XmlElement::ForStr(answer), &handled)) << answer;
  }
  EXPECT_EQ(handled, 7U);
  EXPECT_TRUE(StreamManagement::ReadHandled(
      *XmlElement::ForStr("<a xmlns='urn:xmpp:sm:3' h='4294967295'/>"), &handled));
  EXPECT_EQ(handled, 4294967295U);
}

}  // namespace
