/*
 * Checks that FeedXmlText and ParseFeedXml are inverse to each other for qualified names, and that
 * printing the parsed result again gives the same text.
 */
#include "social/feed_xml.h"

#include "net/qname.h"
#include "net/xml_element.h"

#include <gtest/gtest.h>

#include <string>

namespace jwtalk {
namespace {

// Stored content is read back by later runs: what is printed must parse into the same names.
TEST(FeedXmlText, AttributesKeepTheirNamespaces) {
  const std::string ns = FeedNamespace();
  // Three attributes share the local name id and differ only by namespace, n replaces the default
  // namespace, and m binds a prefix to the feed namespace, so dropping or mixing up a declaration
  // changes a name.
  const auto item = net::XmlElement::ForStr(
      "<f xmlns='" + ns + "' xmlns:p='urn:p' xmlns:q='urn:q' p:id='1' q:id='2' id='3' " +
      "xml:lang='en'><n xmlns='urn:other' p:k='v' q:k='w'/><m xmlns:xfe='" + ns +
      "' xfe:t='4'/></f>");
  ASSERT_TRUE(item);
  const std::string stored = FeedXmlText(*item);
  EXPECT_TRUE(stored.starts_with("<xfe:f xmlns:xfe=")) << stored;

  const auto read = ParseFeedXml(stored);
  ASSERT_TRUE(read) << stored;
  EXPECT_EQ(read->Name(), net::QName(ns, "f"));
  EXPECT_EQ(read->Attr(net::QName("urn:p", "id")), "1");
  EXPECT_EQ(read->Attr(net::QName("urn:q", "id")), "2");
  // An attribute without a prefix has no namespace; the default one applies to elements only.
  EXPECT_EQ(read->Attr(net::QName("", "id")), "3");
  EXPECT_EQ(read->Attr(net::QName(net::kNsXml, "lang")), "en");
  const net::XmlElement* n = read->FirstElement();
  ASSERT_TRUE(n);
  EXPECT_EQ(n->Name(), net::QName("urn:other", "n"));
  EXPECT_EQ(n->Attr(net::QName("urn:p", "k")), "v");
  EXPECT_EQ(n->Attr(net::QName("urn:q", "k")), "w");
  const net::XmlElement* m = n->NextElement();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Attr(net::QName(ns, "t")), "4");
  EXPECT_EQ(FeedXmlText(*read), stored);  // printing is stable
}

}  // namespace
}  // namespace jwtalk
