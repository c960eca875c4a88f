#include "social/qtf_escape.h"

#include "base/html_entities.h"
#include "net/xml_element.h"
#include "social/encode_7bit.h"
#include "social/feed_xml.h"
#include "social/short_time.h"
#include "ui/aic_data.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

namespace jwtalk {
namespace {

constexpr char kEscape = '`';

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The first attribute whose lowercased local name is `key`; null when there is none.
const std::string* FindAttr(const net::XmlElement& element, const char* key) {
  for (const net::XmlAttr& attr : element.Attrs()) {
    if (Lower(attr.name.LocalPart()) == key) {
      return &attr.value;
    }
  }
  return nullptr;
}

// A size from an attribute or a style: "30" and "30px" give "30"; anything else ("50%", "",
// "2 [^file:...^ x]") fails. The value goes into the object's QTF header unescaped, so only
// digits may pass.
bool ParseSizeValue(const std::string& text, std::string& out) {
  const std::string_view digits =
      text.ends_with("px") ? std::string_view(text).substr(0, text.size() - 2) : text;
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return false;
  }
  out = digits;
  return true;
}

// The style's value after the first "<name>:" up to the next ";".
void SizeFromStyle(const std::string& style, const char* name, std::string& size) {
  const std::string key = std::string(name) + ":";
  const size_t at = style.find(key);
  if (at == std::string::npos) {
    return;
  }
  const size_t start = at + key.size();
  const size_t end = style.find(';', start);
  std::string value;
  if (ParseSizeValue(style.substr(start, end == std::string::npos ? end : end - start), value)) {
    size = value;
  }
}

// Link targets from remote content: only web addresses become links.
bool IsWebAddress(const std::string& href) { return ui::IsWebLink(href); }

// A size that passed ParseSizeValue, as the picture's data carries it: its leading number.
int LeadingInt(const std::string& text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Inside a link target only the escape character and the closing "^" are special.
std::string EscapeLinkTarget(const std::string& target) {
  std::string out;
  for (const char c : target) {
    if (c == '\0') {
      continue;  // the reader ends the whole text at a zero byte
    }
    if (c == kEscape || c == '^') {
      out.push_back(kEscape);
    }
    out.push_back(c);
  }
  return out;
}

// Steps 1 and 2 of the conversion: entities kept literal for the XML parser, "<br>" and "<p>"
// closed, and a fragment cut inside a tag ended before that tag with "...".
std::string NormaliseHtml(const char* html, size_t length) {
  const std::string_view in(html, length);
  std::string work;
  bool tag_open = false;
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '&') {
      work += "&amp;";
    } else if (c == '<' && in.substr(i + 1, 3) == "br>") {
      work += "<br />";
      i += 3;
    } else if (c == '<' && in.substr(i + 1, 2) == "p>") {
      work += "<p />";
      i += 2;
    } else {
      if (c == '<') {
        tag_open = true;
      } else if (c == '>') {
        tag_open = false;
      }
      work.push_back(c);
    }
  }
  if (tag_open) {
    work.erase(work.rfind('<'));
    work += "...";
  }
  return work;
}

// An element whose children are still to be written.
struct OpenElement {
  const net::XmlChild* next_child;
  std::string child_link;  // the link target in force for the children
  bool closes_link;
};

// Writes what an element puts before its children ("@@_aic:..." for an image, "[^target^ " for
// a link, "&" for a paragraph or a line break); nullopt when it has no children to visit.
std::optional<OpenElement> WriteOpening(const net::XmlElement& element, const std::string& link,
                                        std::ostream& out) {
  const std::string tag = Lower(element.Name().LocalPart());
  OpenElement opened{element.FirstChild(), "", false};
  if (tag == "img") {
    const std::string* src = FindAttr(element, "src");
    if (src == nullptr || src->empty()) {
      return std::nullopt;
    }
    std::string width = "0";
    std::string height = "0";
    if (const std::string* w = FindAttr(element, "width")) ParseSizeValue(*w, width);
    if (const std::string* h = FindAttr(element, "height")) ParseSizeValue(*h, height);
    if (const std::string* style = FindAttr(element, "style")) {
      const std::string lower = Lower(*style);
      SizeFromStyle(lower, "width", width);
      SizeFromStyle(lower, "height", height);
    }
    ui::AicData data;
    data.width = LeadingInt(width);
    data.height = LeadingInt(height);
    data.source = jwbase::DecodeHtmlEntitiesInString(*src);
    data.link = link;
    if (const std::string* alt = FindAttr(element, "alt"); alt && !alt->empty()) {
      data.tip = *alt;
    }
    out << "@@_aic:" << width << "&" << height << EncodeQtfObjectData(ui::WriteAicData(data))
        << "[1 ]";
    return std::nullopt;
  }
  if (tag == "a") {
    const std::string* href = FindAttr(element, "href");
    const std::string target = href ? jwbase::DecodeHtmlEntitiesInString(*href) : std::string();
    if (IsWebAddress(target)) {
      opened.child_link = target;
      opened.closes_link = true;
      out << "[^" << EscapeLinkTarget(target) << "^ ";
    }
  } else if (tag == "p" || tag == "br") {
    out << "&";
    opened.child_link = link;
  }
  if (opened.next_child == nullptr && !opened.closes_link) {
    return std::nullopt;
  }
  return opened;
}

}  // namespace

QtfEscape::QtfEscape() {
  for (int c = 0; c < 128; ++c) {
    escaped_[c] = !std::isalnum(c);
  }
  for (const char c : std::string_view(".,;!?%()/<># ")) {
    escaped_[static_cast<unsigned char>(c)] = false;
  }
}

void QtfEscape::AppendEscaped(const std::string& text, std::string& out) const {
  for (const char c : text) {
    if (c == '\0') {
      continue;  // the reader ends the whole text at a zero byte, escaped or not
    }
    if (escaped_[static_cast<unsigned char>(c)]) {
      out.push_back(kEscape);
    }
    out.push_back(c);
  }
}

std::string QtfEscape::Escape(const std::string& text) const {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  AppendEscaped(text, out);
  return out;
}

void QtfEscape::Modify(const char* in, size_t inlen, const ctemplate::PerExpandData*,
                       ctemplate::ExpandEmitter* out, const std::string&) const {
  out->Emit(Escape(std::string(in, inlen)));
}

bool QtfEscape::HtmlToQtf(const char* html, size_t length, std::ostream& out) const {
  const std::unique_ptr<net::XmlElement> root =
      net::XmlElement::ForStr("<a>" + NormaliseHtml(html, length) + "</a>");
  if (!root) {
    return false;
  }
  HtmlImgToQtf(*root, "", out);
  return true;
}

void QtfEscape::HtmlImgToQtf(const net::XmlElement& element, const std::string& link,
                             std::ostream& out) const {
  // An explicit stack of the open elements: one feed message can nest tens of thousands of
  // tags, too deep for a recursion on the UI thread's stack.
  std::vector<OpenElement> open;
  if (std::optional<OpenElement> root = WriteOpening(element, link, out)) {
    open.push_back(std::move(*root));
  }
  while (!open.empty()) {
    const net::XmlChild* child = open.back().next_child;
    if (child == nullptr) {
      if (open.back().closes_link) {
        out << "]_";
      }
      open.pop_back();
      continue;
    }
    open.back().next_child = child->NextChild();
    if (child->IsText()) {
      out << Escape(jwbase::DecodeHtmlEntitiesInString(child->AsText()->Text()));
    } else if (std::optional<OpenElement> inner =
                   WriteOpening(*child->AsElement(), open.back().child_link, out)) {
      open.push_back(std::move(*inner));
    }
  }
}

void HtmlQtfEscape::Modify(const char* in, size_t inlen, const ctemplate::PerExpandData*,
                           ctemplate::ExpandEmitter* out, const std::string&) const {
  std::ostringstream qtf;
  if (HtmlToQtf(in, inlen, qtf)) {
    out->Emit(qtf.str());
  }
}

void TimeEscape::Modify(const char* in, size_t inlen, const ctemplate::PerExpandData* data,
                        ctemplate::ExpandEmitter* out, const std::string& arg) const {
  const std::optional<int64_t> millis = ReadInt64(std::string_view(in, inlen));
  if (!millis) {
    HtmlQtfEscape::Modify(in, inlen, data, out, arg);
    return;
  }
  const int64_t seconds = *millis / 1000;
  out->Emit(FormatShortTime(seconds, TimeNeedsDate(seconds)));
}

void UrlQtfEscape::Modify(const char* in, size_t inlen, const ctemplate::PerExpandData*,
                          ctemplate::ExpandEmitter* out, const std::string&) const {
  out->Emit(Escape(jwbase::DecodeHtmlEntities(in, inlen)));
}

std::string EncodeQtfObjectData(const std::string& bytes) { return Encode7Bit(bytes); }

}  // namespace jwtalk
