/*
 * Feeds raw stream text to a DebugLog in chunks, as a connection would, and compares the captured
 * log lines with what should be written, indented, held back or masked. Send() and Receive() stand
 * for the two directions, and Body() drops the header lines so that tests can compare the content
 * alone. The capture is created before the log in each test, and where it is given a severity,
 * that decides what gets written.
 */
#include "talk/debug_log.h"

#include "net/base64.h"
#include "talk_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using talk_test::LogCapture;

void Send(jwtalk::DebugLog& log, const std::string& bytes) {
  log.OnOutput(bytes.data(), static_cast<int>(bytes.size()));
}
void Receive(jwtalk::DebugLog& log, const std::string& bytes) {
  log.OnInput(bytes.data(), static_cast<int>(bytes.size()));
}

// The lines after each chunk's header.
std::vector<std::string> Body(const LogCapture& capture) {
  std::vector<std::string> body;
  for (const auto& line : capture.lines()) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test.
    if (line.rfind("SEND >>>", 0) != 0 && line.rfind("RECV <<<", 0) != 0) {
      body.push_back(line);
    }
  }
  return body;
}

// The outermost tag is indented by 3 and each level below by 2 more: message at 3, body at 5, its
// text at 7. The verbose level is needed for the text "hi" to appear.
TEST(DebugLog, WritesAHeaderAndIndentsNestedElements) {
  LogCapture capture(net::LogSeverity::kVerbose);
  jwtalk::DebugLog log;
  Send(log, "<message to='a@b'><body>hi</body></message><presence/>");
  const auto lines = capture.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("SEND >>>>>>>>>>>>>>>>>>>>>>>>> : ", 0), 0u) << lines[0];
  EXPECT_EQ(Body(capture),
            (std::vector<std::string>{"   <message to='a@b'>", "     <body>", "       hi",
                                      "     </body>", "   </message>", "   <presence/>"}));
}

// "</i" waits for "q>" and comes out as one "</iq>". A chunk starts at indent 3 and a closing tag
// first steps back 2, hence 1 for </iq>; in the last chunk </a> stands at 1 and the next two stop
// at 0.
TEST(DebugLog, KeepsAnIncompleteTailForTheNextChunk) {
  LogCapture capture;
  jwtalk::DebugLog log;
  Receive(log, "<iq type='result'><query xmlns='x'/></i");
  Receive(log, "q><presence");
  Receive(log, "/>");
  Receive(log, "</a></b></c>");
  // Each chunk starts at the first indent again, and never goes left of the margin.
  EXPECT_EQ(Body(capture),
            (std::vector<std::string>{"   <iq type='result'>", "     <query xmlns='x'/>", " </iq>",
                                      "   <presence/>", " </a>", "</b>", "</c>"}));
}

TEST(DebugLog, WritesChatBodiesOnlyAtTheVerboseLevel) {
  LogCapture capture(net::LogSeverity::kInfo);
  jwtalk::DebugLog log;
  Receive(log, "<message><body>secret words</body></message>");
  EXPECT_FALSE(capture.Contains("secret words"));
  EXPECT_TRUE(capture.Contains("<body>"));
}

TEST(DebugLog, MasksSaslTextTheSessionKeyAndTheTicketTag) {
  LogCapture capture;
  jwtalk::DebugLog log;
  // The length is given because the text contains NUL bytes, at which a plain C string would end:
  // 1 + 2 + 1 + 6 makes 10.
  const std::string plain = net::Base64Encode(std::string("\0me\0pw-123", 10));
  Send(log,
       "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>" + plain + "</auth>");
  Receive(log, "<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>bm9uY2U9MQ==</challenge>");
  Send(log, "<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>dG9rZW4=</response>");
  Receive(log,
          "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl' xmlns:jw='j' "
          "jw:ticket='t$1$2$3'/>");
  Receive(log, "<iq><sessionkey>key-9</sessionkey></iq>");
  const std::string all = capture.all();
  for (const char* secret : {plain.c_str(), "dG9rZW4=", "t$1$2$3", "key-9"}) {
    EXPECT_EQ(all.find(secret), std::string::npos) << secret;
  }
  EXPECT_TRUE(capture.Contains("bm9uY2U9MQ==")) << "a challenge is no secret";
  const auto body = Body(capture);
  // The PLAIN text, the response text, the ticket tag (at the tag's own indent) and the key.
  EXPECT_EQ(body[1], "     ## TEXT REMOVED ##");
  // Only the ticket tag sits at the outermost indent, since the whole tag is replaced. The two
  // SASL texts are at 5 and the key, two elements deep, is at 7.
  EXPECT_EQ(std::count(body.begin(), body.end(), "   ## TEXT REMOVED ##"), 1);
  EXPECT_EQ(std::count_if(body.begin(), body.end(),
                          [](const std::string& l) { return l.ends_with("## TEXT REMOVED ##"); }),
            4);
}

// The element name has to be compared whole: a prefix match on "<auth" would hide this text too.
TEST(DebugLog, ATagThatOnlyBeginsWithAuthMasksNothing) {
  LogCapture capture;
  jwtalk::DebugLog log;
  Send(log, "<authority mechanism='x'>visible</authority>");
  EXPECT_TRUE(capture.Contains("visible"));
}

TEST(DebugLog, ConsumesTheStreamWhenTheLevelIsOff) {
  LogCapture capture(net::LogSeverity::kError);
  jwtalk::DebugLog log;
  Send(log, "<auth mechanism='PLAIN'>c2VjcmV0</auth>");
  EXPECT_TRUE(capture.lines().empty());
  // The level is raised in mid-stream. The bytes sent before were followed although nothing was
  // written, so the closed <auth> leaves no mask behind.
  net::Log::SetMinSeverity(net::LogSeverity::kInfo);
  Send(log, "<presence/>");
  EXPECT_EQ(Body(capture), (std::vector<std::string>{"   <presence/>"}));
}

}  // namespace

TEST(DebugLog, MasksTheTicketUnderAnyPrefixAsTheLogInReadsIt) {
  LogCapture capture;
  jwtalk::DebugLog log;
  Receive(log,
          "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl' xmlns:t='j' t:ticket='s$9$8$7'/>");
  EXPECT_FALSE(capture.Contains("s$9$8$7"));
}

TEST(DebugLog, ANewConnectionStartsWithNothingLeftOfTheLastOne) {
  LogCapture capture;
  jwtalk::DebugLog log;
  // The last connection ended inside a masked exchange, half-way through a tag.
  Send(log, "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>");
  Receive(log, "<message><bo");
  // Both directions have to be cleared. Otherwise "available" would be masked as SASL text, and
  // the next input would be joined to the waiting "<bo".
  log.Reset();
  Send(log, "<presence>available</presence>");
  Receive(log, "<iq type='result'/>");
  EXPECT_TRUE(capture.Contains("available")) << "no mask carried over";
  EXPECT_FALSE(capture.Contains("<bo<iq")) << "no half tag carried over";
  EXPECT_TRUE(capture.Contains("<iq type='result'/>"));
}
