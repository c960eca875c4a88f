/*
 * Feeds text straight into the stream parser and compares the events it reports, with no network
 * involved. A Recorder stands in as the handler and turns each callback into a line of text, so
 * that a whole run can be checked as one list of strings. The tests cover input cut at different
 * places, a restart from inside a callback, input that must be refused, and prefixes used without
 * a declaration.
 */
#include "net/xmpp_stream_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the parser's events as text.
class Recorder final : public net::XmppStreamParser::Handler {
 public:
  // The id shows which header was read: kHeader gives "start s1".
  void OnStreamStart(const net::XmlElement& header) override {
    events.push_back("start " + header.Attr(net::QName("", "id")));
  }
  void OnStanza(std::unique_ptr<net::XmlElement> stanza) override {
    events.push_back(stanza->Str());
    if (reset_on_stanza) {
      // Runs while Parse is still on the stack, which is the case the restart test is after.
      parser->Reset();
    }
  }
  void OnStreamEnd() override { events.push_back("end"); }
  void OnStreamError(const std::string& reason) override { events.push_back("error " + reason); }

  std::vector<std::string> events;
  // Must be set before `reset_on_stanza` is turned on; it is not used otherwise.
  net::XmppStreamParser* parser = nullptr;
  bool reset_on_stanza = false;
};

// Leaves the stream element open, so whatever a test appends becomes its child.
constexpr char kHeader[] =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' id='s1' version='1.0'>";
constexpr char kFeatures[] =
    "<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/></stream:features>";

TEST(XmppStreamParser, GivesTheSameEventsWhateverTheInputIsCutInto) {
  // The space before <message> lies between stanzas and must produce no event.
  const std::string stream = std::string(kHeader) + kFeatures +
                             " <message to='a@b'><body>hi &lt;3</body></message></stream:stream>";
  const std::vector<std::string> expected = {
      "start s1",
      "<features xmlns=\"http://etherx.jabber.org/streams\">"
      "<starttls xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/></features>",
      "<message xmlns=\"jabber:client\" to=\"a@b\"><body>hi &lt;3</body></message>", "end"};
  // A piece of 1 cuts inside every tag and entity, while stream.size() passes everything in one
  // call. The last piece may be shorter, as substr stops at the end.
  for (std::size_t piece :
       {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{64}, stream.size()}) {
    SCOPED_TRACE(piece);
    Recorder recorder;
    net::XmppStreamParser parser(&recorder);
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      parser.Parse(std::string_view(stream).substr(at, piece));
    }
    EXPECT_EQ(recorder.events, expected);
  }
}

TEST(XmppStreamParser, DropsTheRestOfTheInputWhenTheHandlerStartsANewStream) {
  Recorder recorder;
  net::XmppStreamParser parser(&recorder);
  recorder.parser = &parser;
  recorder.reset_on_stanza = true;
  // The bytes after <proceed/> would be an XML error if they were parsed. No error event may
  // appear, so the reset has to discard the rest of this very call.
  parser.Parse(std::string(kHeader) + "<proceed/>\x16\x03\x01 not XML at all");
  recorder.reset_on_stanza = false;
  // A full header again, since the reset parser expects a new stream; hence the second "start s1".
  parser.Parse(std::string(kHeader) + "<ok/>");
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"start s1", "<proceed xmlns=\"jabber:client\"/>", "start s1",
                                      "<ok xmlns=\"jabber:client\"/>"}));
}

TEST(XmppStreamParser, RefusesHostileInputOnce) {
  struct HostileCase {
    const char* name;
    std::string input;
    // Only the start of the event is compared, so the rest of the reason may vary.
    const char* error_start;
    std::size_t max_bytes = 256;
  };
  // The last two inputs never close their text or attribute, so the size limit has to act on an
  // unfinished stanza. The nested case has 200 tags of 3 bytes, 600 in all, which would pass the
  // default limit of 256; its 4096 lets the depth limit speak first.
  const HostileCase kCases[] = {
      {"not a stream", "<html>", "error not an XMPP stream"},
      {"malformed", std::string(kHeader) + "<a></b>", "error mismatched tag"},
      {"entity declarations", "<!DOCTYPE x [<!ENTITY a 'b'>]>" + std::string(kHeader),
       "error DOCTYPE"},
      {"too deep",
       std::string(kHeader) +
           [] {
             std::string deep;
             for (int i = 0; i < 200; ++i) {
               deep += "<d>";
             }
             return deep;
           }(),
       "error stanza nested too deeply", 4096},
      {"too large a text", std::string(kHeader) + "<m>" + std::string(300, 'x'),
       "error stanza larger than 256 bytes"},
      {"too large a tag", std::string(kHeader) + "<m a='" + std::string(300, 'x'),
       "error stanza larger than 256 bytes"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    net::XmppStreamParser parser(&recorder);
    parser.set_max_stanza_bytes(c.max_bytes);
    parser.Parse(c.input);
    parser.Parse("<more/>");  // ignored after the error
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.back().rfind(c.error_start, 0), 0u) << recorder.events.back();
    // Exactly one error, although Parse is called again after it.
    EXPECT_EQ(std::count_if(recorder.events.begin(), recorder.events.end(),
                            [](const std::string& e) { return e.rfind("error", 0) == 0; }),
              1);
  }
}

// A prefix the server uses without declaring it reads as the bound namespace; a declaration of
// its own wins, however the input is cut.
TEST(XmppStreamParser, ReadsAnUndeclaredPrefixThatWasBound) {
  // Neither this element nor kHeader declares `jw`, so a namespace-aware parser has to refuse it
  // unless the prefix was bound.
  const std::string success =
      "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl' jw:ticket='t$1'/>";
  {
    Recorder recorder;
    net::XmppStreamParser parser(&recorder);
    parser.Parse(std::string(kHeader) + success);
    // Stops the test before events[1] is read if the error is missing.
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[1].rfind("error ", 0), 0u) << recorder.events[1];
  }
  const std::string stream = std::string(kHeader) + success +
                             "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl' "
                             "xmlns:jw='urn:own' jw:ticket='t$2'/></stream:stream>";
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, stream.size()}) {
    SCOPED_TRACE(piece);
    Recorder recorder;
    net::XmppStreamParser parser(&recorder);
    parser.BindPrefix("jw", "urn:bound");
    // A reset after the binding shows that bound prefixes outlast the restart of a stream.
    parser.Reset();
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      parser.Parse(std::string_view(stream).substr(at, piece));
    }
    // The output names the prefix ns1 in both stanzas, so the namespace tells them apart: t$1
    // falls back to urn:bound, t$2 keeps its own urn:own.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{
                  "start s1",
                  "<success xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\" xmlns:ns1=\"urn:bound\" "
                  "ns1:ticket=\"t$1\"/>",
                  "<success xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\" xmlns:ns1=\"urn:own\" "
                  "ns1:ticket=\"t$2\"/>",
                  "end"}));
  }
}

}  // namespace
