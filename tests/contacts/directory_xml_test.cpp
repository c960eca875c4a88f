// How a directory's text reads: the person's text, which of repeated elements and attributes
// count, byte order marks, and what a refusal logs.
#include "contacts/directory_xml.h"

#include "contacts_test_env.h"

#include <gtest/gtest.h>

#include <string>

namespace contacts {
namespace {

// Left open, without the closing bracket, so that a test can append the person's content.
const char kPerson[] = "<person email=\"e@x.org\" name=\"Ann\" brimlowid=\"-11\"";

TEST(DirectoryXmlTest, ThePersonsTextJoinsItsTextAndCdataOnly) {
  const std::optional<DirectoryDocument> read = ReadDirectoryXml(
      std::string("<organization name=\"Co\" groupname=\"co\">") + kPerson +
      ">a<![CDATA[<b>]]>&amp;&#x41;<!-- note --><desk>no</desk> z</person></organization>");
  ASSERT_TRUE(read);
  ASSERT_EQ(read->root.persons.size(), 1u);
  // The parts in order: "a", the CDATA section unparsed, "&" and "A" from the two references, then
  // " z" with its leading space. The comment and the desk element's "no" add nothing.
  EXPECT_EQ(read->root.persons[0].text, "a<b>&A z");
}

// Well-formed XML allows neither a repeated attribute nor a second top-level element, so this pins
// the reader's leniency: a strict parser in its place would refuse the document.
TEST(DirectoryXmlTest, TheFirstOrganizationAndTheFirstOfRepeatedAttributesCount) {
  const std::optional<DirectoryDocument> read = ReadDirectoryXml(
      "<!-- head --><other/>"
      "<organization name=\"First\" name=\"Second\" groupname=\"g\" phone=\"1\" phone=\"2\">"
      "<organ name=\"U\" name=\"V\"/></organization>"
      "<organization name=\"Later\" groupname=\"h\"/>");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->root.name, "First");
  EXPECT_EQ(read->groupname, "g");
  EXPECT_EQ(read->phone, "1");
  ASSERT_EQ(read->root.units.size(), 1u);
  EXPECT_EQ(read->root.units[0].name, "U");
}

TEST(DirectoryXmlTest, ByteOrderMarksAreSkippedAndTooShortATextIsARefusal) {
  const std::string document = "<organization name=\"Co\" groupname=\"co\"/>";
  // Texts of 0, 1 and 2 bytes are refused as a read error, while the three-byte mark alone gets
  // further and fails for want of an organization name. The UTF-16 mark is merely dropped; the
  // text after it is still single bytes.
  const struct {
    const char* what;
    std::string text;
    bool reads;
    // An empty string is found in any log, so the rows that read make no claim about logging.
    const char* logged;
  } cases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBF" + document, true, ""},
      {"UTF-16 mark, two bytes", "\xFF\xFE" + document, true, ""},
      {"no mark", document, true, ""},
      {"empty", "", false, "[app update] parse update xml error:read error"},
      {"one byte", "<", false, "[app update] parse update xml error:read error"},
      {"two bytes", "<a", false, "[app update] parse update xml error:read error"},
      {"mark alone", "\xEF\xBB\xBF", false,
       "[app update] ptree read data error,No such node (organization.<xmlattr>.name)"},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps an earlier case's lines from satisfying this one.
    LogCapture log;
    EXPECT_EQ(ReadDirectoryXml(c.text).has_value(), c.reads) << c.what;
    EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.what << "\n" << log.text();
  }
}

TEST(DirectoryXmlTest, AMissingRequiredValueNamesItsPath) {
  const struct {
    const char* what;
    std::string text;
    // A root value is logged with its path from the organization, a unit's or person's relative to
    // its own element, however deep. For the cut-off text only the prefix is compared, leaving the
    // parser's message open.
    const char* logged;
  } cases[] = {
      {"no room name", "<organization name=\"Co\"/>",
       "No such node (organization.<xmlattr>.groupname)"},
      {"a unit without name", "<organization name=\"Co\" groupname=\"co\"><organ/></organization>",
       "No such node (<xmlattr>.name)"},
      {"a person without e-mail, deep down",
       "<organization name=\"Co\" groupname=\"co\"><organ name=\"U\">"
       "<person name=\"A\" brimlowid=\"-1\"/></organ></organization>",
       "No such node (<xmlattr>.email)"},
      {"a person without chat id",
       "<organization name=\"Co\" groupname=\"co\"><person email=\"e\" name=\"A\"/></organization>",
       "No such node (<xmlattr>.brimlowid)"},
      {"no XML", "<organization name=", "[app update] parse update xml error:"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_FALSE(ReadDirectoryXml(c.text)) << c.what;
    EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.what << "\n" << log.text();
  }
}

}  // namespace
}  // namespace contacts
