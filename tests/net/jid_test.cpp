/*
 * Checks how net::Jid splits an address into node, domain and resource, normalises it, limits its
 * length and compares it. A table of texts goes through one loop that reads back the accessors,
 * for refused texts too, while the other tests build their inputs directly. The tests share no
 * state and can run in any order.
 */
#include "net/jid.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// In rows with valid false the expected strings are empty, so a refused address must not show the
// parts that were read before the fault.
struct JidCase {
  const char* text;
  bool valid;
  const char* node;
  const char* domain;
  const char* resource;
  const char* str;
};

TEST(Jid, ParsesAndNormalisesAddresses) {
  constexpr JidCase kCases[] = {
      {"ann@example.org/pc", true, "ann", "example.org", "pc", "ann@example.org/pc"},
      {"example.org", true, "", "example.org", "", "example.org"},
      {"example.org/res", true, "", "example.org", "res", "example.org/res"},
      {"GotPresence@Example.ORG", true, "gotpresence", "example.org", "",
       "gotpresence@example.org"},
      {"ann@example.org/Res/With@Slash", true, "ann", "example.org", "Res/With@Slash",
       "ann@example.org/Res/With@Slash"},
      {"ann@example.org.", true, "ann", "example.org", "", "ann@example.org"},
      {"room@conf.example.org/Nick Name", true, "room", "conf.example.org", "Nick Name",
       "room@conf.example.org/Nick Name"},
      {"10.0.0.1", true, "", "10.0.0.1", "", "10.0.0.1"},
      {"u@[::1]", true, "u", "[::1]", "", "u@[::1]"},
      {"", false, "", "", "", ""},
      {"@example.org", false, "", "", "", ""},
      {"ann@", false, "", "", "", ""},
      {"ann@example.org/", false, "", "", "", ""},
      {"a b@example.org", false, "", "", "", ""},
      {"a@b@example.org", false, "", "", "", ""},
      {"ann@exa_mple.org", false, "", "", "", ""},
      {"ann@example..org", false, "", "", "", ""},
      {"ann@example.org/a\x01", false, "", "", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const net::Jid jid(c.text);
    EXPECT_EQ(jid.IsValid(), c.valid);
    EXPECT_EQ(jid.node(), c.node);
    EXPECT_EQ(jid.domain(), c.domain);
    EXPECT_EQ(jid.resource(), c.resource);
    EXPECT_EQ(jid.Str(), c.str);
  }
}

TEST(Jid, RefusesPartsLongerThan1023Bytes) {
  // The limit counts one part, not the whole address: this text is 1035 bytes long and still
  // valid.
  EXPECT_TRUE(net::Jid(std::string(1023, 'a') + "@example.org").IsValid());
  EXPECT_FALSE(net::Jid(std::string(1024, 'a') + "@example.org").IsValid());
  EXPECT_FALSE(net::Jid("a@example.org/" + std::string(1024, 'r')).IsValid());
}

TEST(Jid, ComparesNormalisedFormsAndOrdersForMaps) {
  EXPECT_EQ(net::Jid("Ann@Example.org/pc"), net::Jid("ann@example.org/pc"));
  EXPECT_NE(net::Jid("ann@example.org/PC"), net::Jid("ann@example.org/pc"));
  EXPECT_TRUE(net::Jid("ann@example.org/pc").BareEquals(net::Jid("ann@example.org/phone")));
  EXPECT_EQ(net::Jid("ann@example.org/pc").BareJid(), net::Jid("ann@example.org"));
  EXPECT_EQ(net::Jid("ann", "Example.org", "pc").Str(), "ann@example.org/pc");

  // The third key normalises to the first, so 3 replaces 1 and two entries remain.
  std::map<net::Jid, int> by_jid;
  by_jid[net::Jid("b@a.org")] = 1;
  by_jid[net::Jid("a@b.org")] = 2;
  by_jid[net::Jid("B@A.org")] = 3;
  ASSERT_EQ(by_jid.size(), 2u);
  EXPECT_EQ(by_jid.begin()->first.Str(), "b@a.org");  // domain first
  EXPECT_EQ(by_jid.begin()->second, 3);
}

}  // namespace
