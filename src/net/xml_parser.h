#pragma once

#include "net/xml_element.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// A namespace-aware, push-style XML parser (expat underneath). Bytes go in by Parse(); the
// handler hears of elements and text as they complete, from inside Parse(). Documents with a
// DOCTYPE (and so with entity declarations) are refused. One thread at a time; the handler
// must not destroy or reset the parser from inside a callback.
class XmlParser {
 public:
  class Handler {
   public:
    virtual void OnStartElement(const QName& name, std::vector<XmlAttr> attrs) = 0;
    virtual void OnEndElement() = 0;
    virtual void OnText(std::string_view text) = 0;

   protected:
    ~Handler() = default;
  };

  enum class Result { kOk, kError };

  explicit XmlParser(Handler* handler);
  ~XmlParser();
  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;

  // Parses the bytes; `is_final` says the document ends with them.
  Result Parse(std::string_view data, bool is_final);
  // From a handler: stop with an error (Parse answers kError).
  void Fail(std::string reason);
  // Forgets all state; the next byte starts a new document.
  void Reset();
  // Binds `prefix` to `ns` for every document from the next Reset() on, as if an element around
  // the document declared it: a peer that uses the prefix without declaring it is still read.
  // A declaration in the document itself takes precedence.
  void BindPrefix(const std::string& prefix, const std::string& ns);

  [[nodiscard]] const std::string& ErrorText() const;
  // Bytes consumed so far in the current document, up to the start of the current event.
  [[nodiscard]] int64_t CurrentByteIndex() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Builds elements from parser events: the first start event opens the root, and End()
// answers the root once its end tag arrives.
class XmlElementBuilder {
 public:
  void Start(const QName& name, std::vector<XmlAttr> attrs);
  [[nodiscard]] std::unique_ptr<XmlElement> End();
  void Text(std::string_view text);
  [[nodiscard]] int depth() const { return static_cast<int>(open_.size()); }
  void Clear();

 private:
  std::unique_ptr<XmlElement> root_;
  std::vector<XmlElement*> open_;  // the chain of open elements, root first
};

}  // namespace net
