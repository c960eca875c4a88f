// Feeds arbitrary bytes to the XMPP stream parser, cut into pieces at places the input
// chooses, and writes every stanza back out: neither may crash, hang or leak.

#include "net/xml_element.h"
#include "net/xmpp_stream_parser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

class Sink final : public net::XmppStreamParser::Handler {
 public:
  void OnStreamStart(const net::XmlElement& header) override { bytes += header.Str().size(); }
  void OnStanza(std::unique_ptr<net::XmlElement> stanza) override {
    const std::string text = stanza->Str();
    bytes += text.size();
    // What the serialiser writes must parse again.
    if (net::XmlElement::ForStr(text) == nullptr) {
      __builtin_trap();
    }
  }
  void OnStreamEnd() override {}
  void OnStreamError(const std::string&) override {}
  std::size_t bytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte picks the piece size, so that tokens are cut at many different places.
  const std::size_t piece = 1 + data[0] % 64;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  Sink sink;
  net::XmppStreamParser parser(&sink);
  parser.set_max_stanza_bytes(64 * 1024);
  while (!input.empty()) {
    const auto part = input.substr(0, piece);
    input.remove_prefix(part.size());
    parser.Parse(part);
  }
  return 0;
}
