#pragma once

#include "net/xml_element.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace net {

// Parses an XMPP stream as it arrives: first the stream header, then one XmlElement per
// stanza (each child of the stream root), then the end of the stream. Input after an error
// is ignored until Reset(). A handler may call Reset() from any of its callbacks (after
// STARTTLS or SASL a new stream begins): the rest of that Parse() call's bytes are dropped.
// Guards against hostile input: a stanza larger than the byte limit, nesting deeper than the
// depth limit, DOCTYPE and entity declarations all end in OnStreamError.
// One thread; the handler must not destroy the parser from inside a callback.
class XmppStreamParser {
 public:
  class Handler {
   public:
    virtual void OnStreamStart(const XmlElement& header) = 0;  // the root's name and attributes
    virtual void OnStanza(std::unique_ptr<XmlElement> stanza) = 0;
    virtual void OnStreamEnd() = 0;
    virtual void OnStreamError(const std::string& reason) = 0;

   protected:
    ~Handler() = default;
  };

  static constexpr std::size_t kDefaultMaxStanzaBytes = 1024 * 1024;
  static constexpr int kMaxDepth = 128;

  explicit XmppStreamParser(Handler* handler);
  ~XmppStreamParser();
  XmppStreamParser(const XmppStreamParser&) = delete;
  XmppStreamParser& operator=(const XmppStreamParser&) = delete;

  void Parse(std::string_view bytes);
  void Reset();
  // A prefix the server may use on the stream without declaring it (see XmlParser::BindPrefix);
  // takes effect from the next Reset() on.
  void BindPrefix(const std::string& prefix, const std::string& ns);
  void set_max_stanza_bytes(std::size_t bytes) { max_stanza_bytes_ = bytes; }
  [[nodiscard]] bool failed() const { return failed_; }
  // After an OnStreamError for a stanza over the byte limit: that stanza's "id" ("" when it
  // had none, or when the error was another).
  [[nodiscard]] std::string OversizeStanzaId() const;

 private:
  class Events;
  void Fail(const std::string& reason);

  Handler* handler_;
  std::unique_ptr<Events> events_;
  std::size_t max_stanza_bytes_ = kDefaultMaxStanzaBytes;
  int64_t fed_ = 0;          // bytes of the current stream handed to the parser
  uint64_t generation_ = 0;  // counts Reset() calls, so a Parse() notices one in a callback
  bool failed_ = false;
};

}  // namespace net
