// Stanza parsing and XmlElement building over a recorded-like stream of 100,000 mixed
// stanzas, against expat alone scanning the same bytes with empty handlers. The target is a
// ratio (expat time / our time, counter "ratio_to_expat") of at least 0.5.

#include "net/xmpp_stream_parser.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <string>

namespace {

// Builds one large XML stream in memory and pushes it through two readers in chunks of 16,384
// bytes. Both benchmarks share the text from Stream(), which is made at the first call, ahead of
// their timed loops. BM_XmppStreamParser takes both timings itself, one after the other in each
// iteration, and divides their sums, while BM_ExpatScan shows the expat figure on its own. The
// count kept by CountingHandler tells whether the parser delivered the whole stream.
constexpr int kStanzas = 100000;

// Messages, presences with capabilities, roster pushes and pings, in a fixed rotation.
const std::string& Stream() {
  // Made once and never deleted, so the returned reference stays valid until the process ends. The
  // stream element stays open, as on a live connection: no closing tag is appended.
  static const std::string* stream = [] {
    auto* s = new std::string(
        "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
        "xmlns:stream='http://etherx.jabber.org/streams' id='s1' version='1.0'>");
    for (int i = 0; i < kStanzas; ++i) {
      const std::string n = std::to_string(i);
      switch (i % 4) {
        // The escaped ampersand makes the body reach expat's text handler in several pieces, which
        // have to be joined again.
        case 0:
          *s += "<message from='u" + n +
                "@chat.example.org/pc' to='me@chat.example.org' "
                "type='chat' id='m" +
                n + "'><body>Hello number " + n +
                " &amp; a few more words of chat</body><active "
                "xmlns='http://jabber.org/protocol/chatstates'/></message>";
          break;
        case 1:
          *s += "<presence from='u" + n +
                "@chat.example.org/TalkProxy1'><show>away</show>"
                "<status>out for lunch</status><priority>5</priority><c "
                "xmlns='http://jabber.org/protocol/caps' node='n' ver='3.470' "
                "ext='share-v1 voice-v1'/></presence>";
          break;
        case 2:
          *s += "<iq type='set' id='r" + n + "'><query xmlns='jabber:iq:roster'><item jid='u" + n +
                "@chat.example.org' name='User " + n +
                "' subscription='both'><group>Friends</group></item></query></iq>";
          break;
        default:
          *s += "<iq type='get' id='p" + n +
                "' from='chat.example.org'><ping "
                "xmlns='urn:xmpp:ping'/></iq>";
      }
    }
    return s;
  }();
  return *stream;
}

class CountingHandler final : public net::XmppStreamParser::Handler {
 public:
  void OnStreamStart(const net::XmlElement&) override {}
  // The handler owns the stanza and frees it on return, so the measured time covers tearing each
  // tree down as well as building it.
  void OnStanza(std::unique_ptr<net::XmlElement> stanza) override {
    benchmark::DoNotOptimize(stanza.get());
    ++stanzas;
  }
  void OnStreamEnd() override {}
  void OnStreamError(const std::string&) override {}
  int stanzas = 0;
};

void XMLCALL NoStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL NoEnd(void*, const XML_Char*) {}
void XMLCALL NoText(void*, const XML_Char*, int) {}

// Expat alone, namespace processing on, fed in the same 16 KB reads as a socket would.
double ExpatSeconds(const std::string& bytes) {
  const auto start = std::chrono::steady_clock::now();
  // Expat joins namespace and local name with this separator. The character is not allowed in XML
  // 1.0, so it cannot be mistaken for part of either.
  XML_Parser parser = XML_ParserCreateNS("UTF-8", '\x01');
  XML_SetElementHandler(parser, NoStart, NoEnd);
  XML_SetCharacterDataHandler(parser, NoText);
  for (std::size_t at = 0; at < bytes.size(); at += 16384) {
    const std::size_t n = std::min<std::size_t>(16384, bytes.size() - at);
    // Not marked final even for the last chunk: the stream element is still open, and expat would
    // report an error at a final call.
    XML_Parse(parser, bytes.data() + at, static_cast<int>(n), XML_FALSE);
  }
  XML_ParserFree(parser);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double ParserSeconds(const std::string& bytes, int* stanzas) {
  const auto start = std::chrono::steady_clock::now();
  CountingHandler handler;
  net::XmppStreamParser parser(&handler);
  for (std::size_t at = 0; at < bytes.size(); at += 16384) {
    // substr shortens the last chunk by itself where fewer than 16,384 bytes remain.
    parser.Parse(std::string_view(bytes).substr(at, 16384));
  }
  *stanzas = handler.stanzas;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ExpatScan(benchmark::State& state) {
  const auto& bytes = Stream();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExpatSeconds(bytes));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ExpatScan)->Unit(benchmark::kMillisecond);

void BM_XmppStreamParser(benchmark::State& state) {
  const auto& bytes = Stream();
  double ours = 0;
  double expat = 0;
  int stanzas = 0;
  for (auto _ : state) {
    ours += ParserSeconds(bytes, &stanzas);
    state.PauseTiming();
    // Expat runs within the same iteration so that both sums come from the same machine
    // conditions; the pause keeps it out of the time reported for this benchmark.
    expat += ExpatSeconds(bytes);
    state.ResumeTiming();
  }
  // Each pass overwrites the count, so this checks the last one.
  if (stanzas != kStanzas) {
    state.SkipWithError("the parser lost stanzas");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStanzas);
  // Both sums cover the same number of passes, so no averaging is needed: 1 s for expat against 2
  // s for ours gives 0.5.
  state.counters["ratio_to_expat"] = expat / ours;
}
BENCHMARK(BM_XmppStreamParser)->Unit(benchmark::kMillisecond);

}  // namespace
