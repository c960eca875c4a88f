#include "net/xmpp_stream_parser.h"

#include "net/xml_parser.h"

#include <algorithm>
#include <deque>

namespace net {
namespace {

// Bytes handed to expat at a time, so that the stanza limit is checked between pieces even
// inside one long tag.
constexpr std::size_t kPiece = 16 * 1024;

}  // namespace

// Collects the parser's events in order. They are delivered after each piece of input has
// been parsed, so that a handler's Reset() never happens inside expat.
class XmppStreamParser::Events final : public XmlParser::Handler {
 public:
  explicit Events(std::size_t* max_bytes) : parser(this), max_stanza_bytes(max_bytes) {}

  enum class Kind { kStart, kStanza, kEnd, kError };
  struct Event {
    Kind kind;
    std::unique_ptr<XmlElement> element;  // the header (kStart) or the stanza (kStanza)
    std::string error;                    // kError
  };

  void OnStartElement(const QName& name, std::vector<XmlAttr> attrs) override {
    if (!stream_started) {
      if (name != QName(kNsStream, "stream")) {
        Error("not an XMPP stream: <" + name.LocalPart() + ">");
        return;
      }
      stream_started = true;
      auto header = std::make_unique<XmlElement>(name);
      for (const auto& attr : attrs) {
        header->SetAttr(attr.name, attr.value);
      }
      boundary = parser.CurrentByteIndex();
      queue.push_back(Event{Kind::kStart, std::move(header), {}});
      return;
    }
    if (builder.depth() >= kMaxDepth) {
      Error("stanza nested too deeply");
      return;
    }
    if (builder.depth() == 0) {
      stanza_start = parser.CurrentByteIndex();
      stanza_id.clear();
      for (const auto& attr : attrs) {
        if (attr.name == QName("", "id")) {
          stanza_id = attr.value;
        }
      }
    }
    builder.Start(name, std::move(attrs));
    CheckSize();
  }

  void OnEndElement() override {
    if (builder.depth() == 0) {
      queue.push_back(Event{Kind::kEnd, nullptr, {}});  // the stream root closed
      return;
    }
    if (auto done = builder.End()) {
      boundary = parser.CurrentByteIndex();
      stanza_id.clear();
      queue.push_back(Event{Kind::kStanza, std::move(done), {}});
    }
  }

  void OnText(std::string_view text) override {
    if (builder.depth() > 0) {  // white space between stanzas is keep-alive, not content
      builder.Text(text);
      CheckSize();
    }
  }

  // Bytes since the last completed stanza (or the header) beyond the limit end the stream.
  [[nodiscard]] bool OverLimit(int64_t fed) const {
    return static_cast<uint64_t>(fed - boundary) > *max_stanza_bytes;
  }

  void Error(std::string reason) {
    queue.push_back(Event{Kind::kError, nullptr, reason});
    parser.Fail(std::move(reason));
  }

  void Clear() {
    builder.Clear();
    queue.clear();
    stream_started = false;
    stanza_id.clear();
    oversize = false;
    stanza_start = 0;
    boundary = 0;
    parser.Reset();
  }

  XmlParser parser;
  std::size_t* max_stanza_bytes;
  XmlElementBuilder builder;
  std::deque<Event> queue;
  bool stream_started = false;
  int64_t stanza_start = 0;
  int64_t boundary = 0;
  std::string stanza_id;  // of the stanza being read
  bool oversize = false;  // the error was the byte limit

 private:
  void CheckSize() {
    if (static_cast<uint64_t>(parser.CurrentByteIndex() - stanza_start) > *max_stanza_bytes) {
      oversize = true;
      Error("stanza larger than " + std::to_string(*max_stanza_bytes) + " bytes");
    }
  }
};

XmppStreamParser::XmppStreamParser(Handler* handler)
    : handler_(handler), events_(std::make_unique<Events>(&max_stanza_bytes_)) {}

XmppStreamParser::~XmppStreamParser() = default;

void XmppStreamParser::Reset() {
  ++generation_;
  failed_ = false;
  fed_ = 0;
  events_->Clear();
}

void XmppStreamParser::BindPrefix(const std::string& prefix, const std::string& ns) {
  events_->parser.BindPrefix(prefix, ns);
}

std::string XmppStreamParser::OversizeStanzaId() const {
  return events_->oversize ? events_->stanza_id : std::string();
}

void XmppStreamParser::Fail(const std::string& reason) {
  failed_ = true;
  handler_->OnStreamError(reason);
}

void XmppStreamParser::Parse(std::string_view bytes) {
  const uint64_t generation = generation_;
  while (!bytes.empty() && !failed_) {
    const auto piece = bytes.substr(0, std::min(bytes.size(), kPiece));
    bytes.remove_prefix(piece.size());
    fed_ += static_cast<int64_t>(piece.size());
    if (events_->parser.Parse(piece, /*is_final=*/false) == XmlParser::Result::kError &&
        (events_->queue.empty() || events_->queue.back().kind != Events::Kind::kError)) {
      events_->queue.push_back({Events::Kind::kError, nullptr, events_->parser.ErrorText()});
    }
    while (!events_->queue.empty()) {
      auto event = std::move(events_->queue.front());
      events_->queue.pop_front();
      switch (event.kind) {
        case Events::Kind::kStart:
          handler_->OnStreamStart(*event.element);
          break;
        case Events::Kind::kStanza:
          handler_->OnStanza(std::move(event.element));
          break;
        case Events::Kind::kEnd:
          failed_ = true;  // nothing may follow the end of the stream
          handler_->OnStreamEnd();
          return;
        case Events::Kind::kError:
          Fail(event.error);
          return;
      }
      if (generation != generation_ || failed_) {
        return;  // the handler began a new stream: the rest of this input belonged to the old
      }
    }
    if (events_->OverLimit(fed_)) {
      events_->oversize = true;
      Fail("stanza larger than " + std::to_string(max_stanza_bytes_) + " bytes");
      return;
    }
  }
}

}  // namespace net
