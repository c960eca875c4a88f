/*
 * Checks that XML elements parse, search, change and print as XMPP needs. Most tests parse text or
 * build a tree, then compare the printed form exactly, so they fix the writer's quoting, escaping
 * and choice of namespace declarations as well as the parser's results. Others cover lookup by
 * qualified name, deep copies, refusal of bad input and the release of huge trees.
 */
#include "net/xml_element.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const net::QName kMessage("jabber:client", "message");
const net::QName kBody("jabber:client", "body");
// An attribute without a prefix has no namespace, even where the element around it has a default
// one.
const net::QName kTo("", "to");

TEST(XmlElement, RoundTripsAStanzaByteForByte) {
  // Written just as the writer prints: double quotes, self-closed empty elements and a namespace
  // only where it changes. The xmlns="" on the last child cancels the inherited default, which is
  // why it is found under an empty namespace below.
  const std::string xml =
      "<message xmlns=\"jabber:client\" to=\"ann@example.org\" type=\"chat\">"
      "<body>fish &amp; chips &lt;3</body>"
      "<x xmlns=\"jabber:x:delay\" stamp=\"20240101T10:00:00\"/>"
      "<error xmlns=\"\" code=\"1\"/></message>";
  auto element = net::XmlElement::ForStr(xml);
  ASSERT_TRUE(element);
  EXPECT_EQ(element->Name(), kMessage);
  EXPECT_EQ(element->Attr(kTo), "ann@example.org");
  EXPECT_EQ(element->TextNamed(kBody), "fish & chips <3");
  EXPECT_TRUE(element->FirstNamed(net::QName("jabber:x:delay", "x")));
  EXPECT_TRUE(element->FirstNamed(net::QName("", "error")));
  EXPECT_EQ(element->Str(), xml);
}

TEST(XmlElement, EscapesTextAndAttributesSoTheyParseBackUnchanged) {
  struct EscapeCase {
    const char* name;
    std::string value;
    const char* as_text;
    const char* as_attr;
    std::string parsed;  // what a parser gives back
  };
  // Tab and newline are written as references only in attributes, where a parser would otherwise
  // turn them into spaces. A carriage return is written so everywhere, since a raw one is read
  // back as a newline. Control characters are dropped, so the five bytes of that case become
  // "abc"; its literal is split so that the hex escapes do not swallow the letters after them.
  const EscapeCase kCases[] = {
      {"markup", "a<b>&c", "a&lt;b&gt;&amp;c", "a&lt;b&gt;&amp;c", "a<b>&c"},
      {"quotes", "say \"hi\" 'x'", "say \"hi\" 'x'", "say &quot;hi&quot; 'x'", "say \"hi\" 'x'"},
      {"white space", "a\tb\nc\rd", "a\tb\nc&#13;d", "a&#9;b&#10;c&#13;d", "a\tb\nc\rd"},
      {"controls XML cannot carry",
       std::string("a\x01"
                   "b\x1f"
                   "c",
                   5),
       "abc", "abc", "abc"},
      {"UTF-8", "\xe5\xa4\x9a\xe4\xba\xba", "\xe5\xa4\x9a\xe4\xba\xba", "\xe5\xa4\x9a\xe4\xba\xba",
       "\xe5\xa4\x9a\xe4\xba\xba"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string text;
    net::AppendXmlEscaped(c.value, /*in_attribute=*/false, &text);
    EXPECT_EQ(text, c.as_text);
    std::string attr;
    net::AppendXmlEscaped(c.value, /*in_attribute=*/true, &attr);
    EXPECT_EQ(attr, c.as_attr);

    net::XmlElement element(kBody);
    element.SetAttr(kTo, c.value);
    element.SetBodyText(c.value);
    // The same value goes through an attribute and the body at once, and both must survive
    // printing and parsing.
    auto parsed = net::XmlElement::ForStr(element.Str());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Attr(kTo), c.parsed);
    EXPECT_EQ(parsed->BodyText(), c.parsed);
  }
}

TEST(XmlElement, DeclaresOnlyTheNamespacesItsScopeLacks) {
  net::XmlElement iq(net::QName("jabber:client", "iq"));
  iq.SetAttr(net::QName("", "type"), "get");
  iq.SetAttr(net::QName(net::kNsXml, "lang"), "en");
  auto* query =
      iq.AddElement(std::make_unique<net::XmlElement>(net::QName("jabber:iq:roster", "query")));
  query->SetAttr(net::QName("urn:example:a", "flag"), "1");
  query->AddElement(std::make_unique<net::XmlElement>(net::QName("jabber:iq:roster", "item")));

  // An attribute cannot use the default namespace, so the flag gets a generated prefix, ns1. The
  // xml prefix is predefined and needs no declaration, and the item inherits the namespace of its
  // query.
  EXPECT_EQ(iq.Str(),
            "<iq xmlns=\"jabber:client\" type=\"get\" xml:lang=\"en\">"
            "<query xmlns=\"jabber:iq:roster\" xmlns:ns1=\"urn:example:a\" ns1:flag=\"1\"><item/>"
            "</query></iq>");

  // Stands for an open stream that has already declared a default namespace and the stream prefix.
  // The iq then prints without xmlns, and the features element uses the prefix.
  const net::XmlScope stream{"jabber:client", {{"stream", std::string(net::kNsStream)}}};
  std::string in_stream;
  net::AppendXml(iq, stream, &in_stream);
  EXPECT_EQ(in_stream.rfind("<iq type=\"get\"", 0), 0u) << in_stream;

  net::XmlElement features(net::QName(net::kNsStream, "features"));
  std::string prefixed;
  net::AppendXml(features, stream, &prefixed);
  EXPECT_EQ(prefixed, "<stream:features/>");
}

TEST(XmlElement, FindsChildrenByNamespaceAndLocalNameTogether) {
  auto presence = net::XmlElement::ForStr(
      "<presence xmlns=\"jabber:client\"><x xmlns=\"http://jabber.org/protocol/muc#user\"/>"
      "text<x xmlns=\"http://jabber.org/protocol/muc\"/><reason/></presence>");
  ASSERT_TRUE(presence);
  const net::QName muc("http://jabber.org/protocol/muc", "x");
  const net::QName muc_user("http://jabber.org/protocol/muc#user", "x");
  const auto* first = presence->FirstNamed(muc_user);
  ASSERT_TRUE(first);
  // NextNamed() looks only at later siblings, and the other x does not match because its namespace
  // differs.
  EXPECT_EQ(first->NextNamed(muc_user), nullptr);
  EXPECT_EQ(first->NextNamed(muc), presence->FirstNamed(muc));
  // The reason element is a sibling of the x elements and not inside them, so it inherits
  // jabber:client from the presence.
  EXPECT_EQ(presence->FirstNamed(net::QName("http://jabber.org/protocol/muc#user", "reason")),
            nullptr);
  EXPECT_EQ(presence->BodyText(), "text");
  EXPECT_EQ(presence->FirstWithNamespace("jabber:client")->Name().LocalPart(), "reason");
}

TEST(XmlElement, CopiesDeeplyAndDetachesChildren) {
  auto original = net::XmlElement::ForStr("<a><b>one</b><c/>two</a>");
  ASSERT_TRUE(original);
  net::XmlElement copy(*original);
  // Ownership of the child passes to the caller, which is why its parent is null while it can
  // still be used.
  auto removed = original->RemoveChild(original->FirstElement());
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->Parent(), nullptr);
  EXPECT_EQ(original->Str(), "<a><c/>two</a>");
  EXPECT_EQ(copy.Str(), "<a><b>one</b><c/>two</a>");
  // LastChild() also returns text nodes: here it is "two", after the element c.
  original->RemoveChild(original->LastChild());
  original->AddText("three");
  EXPECT_EQ(original->Str(), "<a><c/>three</a>");
}

TEST(XmlElement, RefusesTextThatIsNotOneWellFormedElement) {
  // Covers empty input, unclosed and mismatched tags, a repeated attribute, two roots, an entity
  // from a DOCTYPE, an undefined entity and an undeclared prefix. The DOCTYPE case is refused
  // although its entity is declared.
  const char* kBad[] = {
      "",
      "<a>",
      "<a></b>",
      "<a x='1' x='2'/>",
      "<a/><b/>",
      "<!DOCTYPE a [<!ENTITY x 'yyyy'>]><a>&x;</a>",
      "<a>&undefined;</a>",
      "<p:a/>",
  };
  for (const char* text : kBad) {
    SCOPED_TRACE(text);
    EXPECT_EQ(net::XmlElement::ForStr(text), nullptr);
  }
}

TEST(XmlElement, DestroysVeryDeepAndVeryWideTreesWithoutRecursion) {
  auto root = std::make_unique<net::XmlElement>(net::QName("", "root"));
  net::XmlElement* tip = root.get();
  // Each new element becomes the parent of the next, which makes a chain 200000 levels deep; the
  // second loop adds as many siblings under the root.
  for (int i = 0; i < 200000; ++i) {
    tip = tip->AddElement(std::make_unique<net::XmlElement>(net::QName("", "d")));
  }
  for (int i = 0; i < 200000; ++i) {
    root->AddElement(std::make_unique<net::XmlElement>(net::QName("", "w")));
  }
  root.reset();  // a recursive release would overflow the stack here
  SUCCEED();
}

}  // namespace
