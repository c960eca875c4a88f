/*
 * Checks how values are pulled out of REST replies in XML: a deep search by element name, a strict
 * conversion of body text to a 32-bit integer, and the error reader that looks for a code and a
 * message. Each test parses a small literal document through Parse and hands the tree to the
 * function under test.
 */
#include "base/jwapi/rest_xml.h"

#include "net/xml_element.h"

#include <gtest/gtest.h>

namespace jwapi {
namespace {

// Uses EXPECT, not ASSERT, because an ASSERT cannot be used in a function that returns a value.
// The offending text is printed on failure.
std::unique_ptr<net::XmlElement> Parse(const char* text) {
  auto tree = net::XmlElement::ForStr(text);
  EXPECT_NE(tree, nullptr) << text;
  return tree;
}

TEST(FindXmlElementDeep, TakesEachChildBeforeItsChildrenAndTheLaterSiblings) {
  const auto tree =
      Parse("<r xmlns='urn:x'><a><uid>1</uid></a><uid>2</uid><b><c><uid>3</uid></c></b></r>");
  // The search goes depth first, so the uid inside a is met before its shallower sibling with 2.
  // The plain name matches although the document sets a default namespace.
  const net::XmlElement* found = FindXmlElementDeep(*tree, "uid");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->BodyText(), "1");
  EXPECT_EQ(FindXmlElementDeep(*tree, "r"), nullptr);  // the root itself is not searched
  EXPECT_EQ(FindXmlElementDeep(*tree, "missing"), nullptr);
  EXPECT_EQ(FindXmlElementDeep(*tree, "c")->Name().LocalPart(), "c");
}

TEST(ParseXmlBodyInt32, AcceptsOnlyDecimalTextThatFits) {
  struct Case {
    const char* xml;
    bool ok;
    int32_t value;
  };
  const Case cases[] = {
      {"<n>102</n>", true, 102},       {"<n>-2147483648</n>", true, INT32_MIN},
      {"<n>2147483648</n>", false, 7}, {"<n>4294967296</n>", false, 7},
      {"<n>12a</n>", false, 7},        {"<n></n>", false, 7},
      {"<n>abc</n>", false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    // The 7 is a marker: after a refused text it must still be there, so a caller's default
    // survives. The text 4294967296 is 2^32, which would become 0 if it were merely cut to 32
    // bits.
    int32_t value = 7;
    EXPECT_EQ(ParseXmlBodyInt32(*Parse(c.xml), value), c.ok);
    EXPECT_EQ(value, c.value);
  }
}

TEST(ParseRestError, ReadsTheFirstPairAnywhereAndSaysWhetherEitherWasThere) {
  RestError error;
  EXPECT_TRUE(ParseRestError(
      *Parse("<error_response xmlns='http://api.example/1.0/'><error_code>102</error_code>"
             "<error_msg>Session key invalid</error_msg><x><error_code>9</error_code></x>"
             "</error_response>"),
      error));
  EXPECT_EQ(error.code, 102);
  EXPECT_EQ(error.message, "Session key invalid");

  RestError only_text;
  // Finding the element is enough for true; text that is no number leaves the code at 0. The
  // result therefore says that an error was reported, not that its code could be read.
  EXPECT_TRUE(ParseRestError(*Parse("<r><error_code>oops</error_code></r>"), only_text));
  EXPECT_EQ(only_text.code, 0);

  RestError none;
  EXPECT_FALSE(ParseRestError(*Parse("<r><uid>5</uid></r>"), none));
}

}  // namespace
}  // namespace jwapi
