/*
 * Checks how XMPP wire names map to numbers and qualified names, and what unknown input turns
 * into. The service names are state shared by the whole process, which SetXmppServiceSettings
 * switches; the test that switches them therefore puts the default settings back at its end.
 */
#include "talk/xmpp_names.h"

#include "net/xml_element.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

TEST(XmppNames, NamesMatchOnlyInTheirOwnNamespace) {
  auto presence = net::XmlElement::ForStr(
      "<presence xmlns='jabber:client'><x xmlns='http://jabber.org/protocol/muc#user'>"
      "<reason/></x></presence>");
  ASSERT_NE(presence, nullptr);
  // The presence does have a child called x, but in the muc#user namespace, so a lookup by local
  // name alone would wrongly find it.
  EXPECT_EQ(presence->FirstNamed(kQnMucX), nullptr);
  const net::XmlElement* x = presence->FirstNamed(kQnMucUserX);
  ASSERT_NE(x, nullptr);
  // The reason element declares no namespace and inherits that of x.
  EXPECT_NE(x->FirstNamed(kQnMucUserReason), nullptr);
  EXPECT_EQ(x->FirstNamed(kQnMucAdminReason), nullptr);
}

TEST(XmppNames, ChatStatesMapBothWays) {
  const char* names[] = {"composing", "paused", "active", "inactive", "gone"};
  // States count from 1 and the array from 0: "paused" is state 2 and names[1].
  for (int32_t state = 1; state <= 5; ++state) {
    SCOPED_TRACE(state);
    EXPECT_EQ(ChatStateName(state), names[state - 1]);
    EXPECT_EQ(ChatStateFromName(names[state - 1]), state);
  }
  // Unknown text gives -1, and a number past the last state gives an empty name.
  EXPECT_EQ(ChatStateFromName("typing"), -1);
  EXPECT_EQ(ChatStateFromName(""), -1);
  EXPECT_EQ(ChatStateName(6), "");
}

// Unlike chat states, unknown text has a number here: 5 for affiliations, 4 for roles. "moderator"
// is a role and "owner" an affiliation, so each is unknown to the other lookup.
TEST(XmppNames, AffiliationsAndRolesReadOtherTextsAsTheLastNumber) {
  EXPECT_EQ(AffiliationFromName("owner"), 1);
  EXPECT_EQ(AffiliationFromName("outcast"), 4);
  EXPECT_EQ(AffiliationFromName("moderator"), 5);
  EXPECT_EQ(AffiliationName(5), "empty");
  EXPECT_EQ(AffiliationName(99), "empty");
  EXPECT_EQ(AffiliationName(3), "member");
  EXPECT_EQ(RoleFromName("visitor"), 3);
  EXPECT_EQ(RoleFromName("owner"), 4);
}

TEST(XmppNames, ServiceNamesFollowTheConfiguredPrefix) {
  const XmppServiceSettings before;
  EXPECT_EQ(before.namespace_prefix, "http://" + ChatServerDomain()) << "the chat domain's";
  EXPECT_EQ(Service().ns_shake, before.namespace_prefix + "/shake");
  EXPECT_EQ(Service().caps_node, before.namespace_prefix + "/xmpp/client/caps");
  EXPECT_EQ(Service().remove_notify_id,
            net::QName(before.namespace_prefix + "/removenotify", "notifyid"));

  // A reference, not a copy: it is read again after the switch, so the old names have to stay
  // alive and unchanged when new settings come in.
  const ServiceNames& earlier = Service();
  XmppServiceSettings test_settings;
  test_settings.namespace_prefix = "http://test.example";
  test_settings.group_chat_domain = "rooms.test.example";
  SetXmppServiceSettings(test_settings);
  EXPECT_EQ(Service().transfer_query, net::QName("http://test.example/transfer", "query"));
  EXPECT_EQ(Service().FeedItemName("photo12"), net::QName("http://test.example/xfeed", "photo12"));
  EXPECT_EQ(GroupChatDomain(), "rooms.test.example");
  EXPECT_EQ(earlier.ns_shake, before.namespace_prefix + "/shake")
      << "names handed out before stay as they were";
  // Later tests in the same process would otherwise see the test domain.
  SetXmppServiceSettings(before);
  EXPECT_EQ(ServiceNamespacePrefix(), "http://chat.zarn.im");
}

TEST(XmppNamesDeathTest, SettingsCannotChangeWhileATalkThreadReadsThem) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is an assertion";
#else
  // The reader stands for a running talk thread while it is in scope. The block runs in a child
  // process, so this process keeps its settings.
  EXPECT_DEATH(
      {
        ServiceSettingsReader reader;
        SetXmppServiceSettings(XmppServiceSettings{});
      },
      "no talk thread runs");
#endif
}

}  // namespace
}  // namespace jwtalk
