#include "net/xml_parser.h"

#include <expat.h>

#include <algorithm>

namespace net {
namespace {

// Separates namespace and local name in expat's names. A C0 control cannot occur in an XML
// name or in a namespace name, so it can never be mistaken for part of either.
constexpr char kNsSeparator = '\x01';

struct ExpatFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using Expat = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ExpatFree>;

QName SplitName(const XML_Char* raw) {
  const std::string_view name(raw);
  const auto sep = name.find(kNsSeparator);
  if (sep == std::string_view::npos) {
    return QName("", name);
  }
  return QName(name.substr(0, sep), name.substr(sep + 1));
}

// Bytes handed to expat at a time, so that a caller's limits are checked between pieces.
constexpr std::size_t kFeedChunk = 64 * 1024;

// The element around a document that declares the bound prefixes.
constexpr std::string_view kWrapperStart = "<_";
constexpr std::string_view kWrapperEnd = "</_>";
constexpr std::size_t kMaxDeclaration = 256;

std::string EscapeAttribute(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

struct XmlParser::Impl {
  XmlParser::Handler* handler;
  Expat parser;
  std::string error;
  std::string_view pending;  // bytes of the current Parse not yet handed to expat
  bool final_input = false;
  bool failed = false;
  // An element that declares the bound prefixes, parsed before the document and hidden from
  // the handler; empty when nothing is bound. Taken from `bindings` when a document starts.
  std::string bindings;
  std::string wrapper;
  bool wrapper_open = false;
  // The document's first bytes, held until it is known whether they begin with an XML
  // declaration, which must stay in front of the wrapper.
  std::string head;
  int depth = 0;  // open elements, the wrapper included

  explicit Impl(XmlParser::Handler* h) : handler(h) { Create(); }

  void Create() {
    parser.reset(XML_ParserCreateNS("UTF-8", kNsSeparator));
    XML_SetUserData(parser.get(), this);
    XML_SetElementHandler(parser.get(), &OnStart, &OnEnd);
    XML_SetCharacterDataHandler(parser.get(), &OnChars);
    XML_SetStartDoctypeDeclHandler(parser.get(), &OnDoctype);
    XML_SetEntityDeclHandler(parser.get(), &OnEntityDecl);
    // Expat may hold back a token that arrived in small pieces until more input comes (its
    // guard against quadratic re-parsing). A stream cannot wait for input that the peer will
    // not send before it gets an answer; the callers' size limits bound the re-parsing instead.
    // An expat without the call has no deferral to switch off.
#if ZARN_EXPAT_REPARSE_DEFERRAL
    XML_SetReparseDeferralEnabled(parser.get(), XML_FALSE);
#endif
    error.clear();
    pending = {};
    failed = false;
    depth = 0;
    wrapper = bindings;
    wrapper_open = false;
    head.clear();
  }

  [[nodiscard]] bool Wrapped() const { return !wrapper.empty(); }

  void Abort(std::string reason) {
    if (!failed) {
      failed = true;
      error = std::move(reason);
    }
    XML_StopParser(parser.get(), XML_FALSE);
  }

  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* self = static_cast<Impl*>(data);
    if (++self->depth == 1 && self->Wrapped()) {
      return;
    }
    std::vector<XmlAttr> attrs;
    for (int i = 0; atts[i] != nullptr; i += 2) {
      attrs.push_back(XmlAttr{SplitName(atts[i]), atts[i + 1]});
    }
    self->handler->OnStartElement(SplitName(name), std::move(attrs));
  }
  static void XMLCALL OnEnd(void* data, const XML_Char*) {
    auto* self = static_cast<Impl*>(data);
    if (self->depth-- == 1 && self->Wrapped()) {
      return;
    }
    self->handler->OnEndElement();
  }
  static void XMLCALL OnChars(void* data, const XML_Char* s, int len) {
    static_cast<Impl*>(data)->handler->OnText(std::string_view(s, static_cast<std::size_t>(len)));
  }
  static void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                int) {
    static_cast<Impl*>(data)->Abort("DOCTYPE declarations are not allowed");
  }
  static void XMLCALL OnEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int,
                                   const XML_Char*, const XML_Char*, const XML_Char*,
                                   const XML_Char*) {
    static_cast<Impl*>(data)->Abort("entity declarations are not allowed");
  }

  XmlParser::Result Status(XML_Status status) {
    if (status == XML_STATUS_ERROR || failed) {
      if (!failed) {
        failed = true;
        error = XML_ErrorString(XML_GetErrorCode(parser.get()));
      }
      return XmlParser::Result::kError;
    }
    return XmlParser::Result::kOk;
  }

  // Parses the XML declaration the document starts with, if any, then the wrapper, once enough
  // of the document has come to tell. False while that is not known yet.
  bool OpenWrapper() {
    head.append(pending);
    pending = {};
    constexpr std::string_view kDeclaration = "<?xml";
    std::size_t declaration = 0;
    if (head.size() < kDeclaration.size() && kDeclaration.starts_with(head) && !final_input) {
      return false;
    }
    if (head.starts_with(kDeclaration)) {
      const auto end = head.find("?>");
      if (end == std::string::npos && !final_input && head.size() < kMaxDeclaration) {
        return false;  // a longer one is not a declaration: expat says so once it has it
      }
      declaration = end == std::string::npos ? head.size() : end + 2;
    }
    XML_Parse(parser.get(), head.data(), static_cast<int>(declaration), XML_FALSE);
    XML_Parse(parser.get(), wrapper.data(), static_cast<int>(wrapper.size()), XML_FALSE);
    wrapper_open = true;
    pending = std::string_view(head).substr(declaration);
    return true;
  }

  // Hands the bytes to expat one piece at a time.
  XmlParser::Result Feed() {
    if (Wrapped() && !wrapper_open && !OpenWrapper()) {
      return XmlParser::Result::kOk;
    }
    if (failed || XML_GetErrorCode(parser.get()) != XML_ERROR_NONE) {
      return Status(XML_STATUS_ERROR);
    }
    do {
      const std::size_t n = std::min(pending.size(), kFeedChunk);
      void* buffer = XML_GetBuffer(parser.get(), static_cast<int>(n));
      if (buffer == nullptr) {
        Abort("out of memory");
        return XmlParser::Result::kError;
      }
      std::copy_n(pending.data(), n, static_cast<char*>(buffer));
      pending.remove_prefix(n);
      const bool last = final_input && pending.empty() && !Wrapped();
      const auto result =
          Status(XML_ParseBuffer(parser.get(), static_cast<int>(n), last ? XML_TRUE : XML_FALSE));
      if (result != XmlParser::Result::kOk) {
        return result;
      }
    } while (!pending.empty());
    if (final_input && Wrapped()) {
      return Status(XML_Parse(parser.get(), kWrapperEnd.data(),
                              static_cast<int>(kWrapperEnd.size()), XML_TRUE));
    }
    return XmlParser::Result::kOk;
  }
};

XmlParser::XmlParser(Handler* handler) : impl_(std::make_unique<Impl>(handler)) {}
XmlParser::~XmlParser() = default;

XmlParser::Result XmlParser::Parse(std::string_view data, bool is_final) {
  if (impl_->failed) {
    return Result::kError;
  }
  impl_->pending = data;
  impl_->final_input = is_final;
  return impl_->Feed();
}

void XmlParser::Fail(std::string reason) { impl_->Abort(std::move(reason)); }

void XmlParser::Reset() { impl_->Create(); }

void XmlParser::BindPrefix(const std::string& prefix, const std::string& ns) {
  std::string& wrapper = impl_->bindings;
  if (wrapper.empty()) {
    wrapper = kWrapperStart;
  } else {
    wrapper.pop_back();  // the closing ">"
  }
  wrapper += " xmlns:" + prefix + "=\"" + EscapeAttribute(ns) + "\">";
}

const std::string& XmlParser::ErrorText() const { return impl_->error; }

int64_t XmlParser::CurrentByteIndex() const {
  // The wrapper's bytes are not the caller's.
  return static_cast<int64_t>(XML_GetCurrentByteIndex(impl_->parser.get())) -
         (impl_->wrapper_open ? static_cast<int64_t>(impl_->wrapper.size()) : 0);
}

void XmlElementBuilder::Start(const QName& name, std::vector<XmlAttr> attrs) {
  auto element = std::make_unique<XmlElement>(name);
  element->attrs_ = std::move(attrs);  // expat refuses repeated attributes
  if (open_.empty()) {
    root_ = std::move(element);
    open_.push_back(root_.get());
  } else {
    open_.push_back(open_.back()->AddElement(std::move(element)));
  }
}

std::unique_ptr<XmlElement> XmlElementBuilder::End() {
  if (open_.empty()) {
    return nullptr;
  }
  open_.pop_back();
  return open_.empty() ? std::move(root_) : nullptr;
}

void XmlElementBuilder::Text(std::string_view text) {
  if (!open_.empty()) {
    open_.back()->AddText(text);
  }
}

void XmlElementBuilder::Clear() {
  open_.clear();
  root_.reset();
}

}  // namespace net
