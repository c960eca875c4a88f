/*
 * Filters a note's HTML in one pass from left to right, copying text as it stands and writing each
 * kept tag anew. SanitizeNoteHtml looks for the next "<", skips comments and declarations, and
 * hands anything else to a TagReader, which first parses the tag and then, for a kept element,
 * writes it with lower-case names and the attributes KeepsAttribute accepts. Other tags vanish
 * while the text around them stays, save for a few elements skipped up to their end tag. Nesting
 * is not tracked, so a kept element's end tag is copied even without a start tag.
 */
#include "photo/note_page.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

namespace jwtalk {
namespace {

// Elements a note keeps: text and tables, links and pictures.
constexpr std::string_view kKeptElements[] = {
    "a",     "abbr", "address", "b",        "big", "blockquote", "br",    "caption", "center",
    "cite",  "code", "col",     "colgroup", "dd",  "del",        "div",   "dl",      "dt",
    "em",    "font", "h1",      "h2",       "h3",  "h4",         "h5",    "h6",      "hr",
    "i",     "img",  "ins",     "li",       "ol",  "p",          "pre",   "q",       "s",
    "small", "span", "strike",  "strong",   "sub", "sup",        "table", "tbody",   "td",
    "tfoot", "th",   "thead",   "tr",       "tt",  "u",          "ul"};
// Elements that go with everything inside them.
constexpr std::string_view kDroppedWithContent[] = {"script", "style",    "iframe", "object",
                                                    "embed",  "noscript", "title"};

// The comparison is exact, so `name` must already be lower case; TagReader lowers the names it
// reads.
template <std::size_t N>
bool In(const std::string_view (&list)[N], std::string_view name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

bool IsKept(std::string_view name) { return In(kKeptElements, name); }

// HTML's names are ASCII: only A-Z are lowered, whatever the locale.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
  return lower;
}

// True when `text` is `lower_name` in any case.
bool EqualsIgnoringCase(std::string_view text, std::string_view lower_name) {
  return text.size() == lower_name.size() &&
         std::equal(text.begin(), text.end(), lower_name.begin(),
                    [](char c, char name_char) { return LowerAscii(c) == name_char; });
}

// The colon, hyphen and underscore belong to the name so that "<a:x>" is read as the unknown "a:x"
// and dropped, not taken for a link. The cast keeps bytes above 127 from reaching isalnum as
// negative numbers, which is undefined.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == ':';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// An address the note may point at: written out as http or https, nothing hidden before the
// scheme's colon.
bool IsWebAddress(std::string_view value) {
  while (!value.empty() && IsSpace(value.front())) {
    value.remove_prefix(1);
  }
  const std::string start = Lower(value.substr(0, 8));
  return start.starts_with("http://") || start.starts_with("https://");
}

bool KeepsAttribute(std::string_view element, std::string_view attribute, std::string_view value) {
  if (element == "a") {
    return attribute == "href" && IsWebAddress(value);
  }
  // Any class and alt text may stay, because RewriteBlogHtml recognises the video and audio
  // placeholders by them.
  if (element == "img") {
    return (attribute == "src" && IsWebAddress(value)) || attribute == "class" ||
           attribute == "alt";
  }
  return false;
}

// The output is quoted with double quotes whatever the note used, so a value from single quotes
// may hold a '"' that would end it early. "&" passes unchanged: an entity such as "&amp;" in the
// note would otherwise be escaped twice.
void AppendAttributeValue(std::string_view value, std::string& out) {
  for (const char c : value) {
    switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
}

// Reads one tag from `html` at `at` (just after "<"); fills the kept form into `out` and answers
// the position after the tag, or npos when the text at `at` is no tag.
class TagReader {
 public:
  TagReader(std::string_view html, std::size_t at) : html_(html), at_(at) {}

  bool Read() {
    if (at_ < html_.size() && html_[at_] == '/') {
      closing_ = true;
      ++at_;
    }
    const std::size_t start = at_;
    while (at_ < html_.size() && IsNameChar(html_[at_])) {
      ++at_;
    }
    // A tag name must begin with a letter, so the "<" in "a < b" or "1<2" is text, while "h1" may
    // hold a digit further on.
    if (at_ == start || !std::isalpha(static_cast<unsigned char>(html_[start]))) {
      return false;
    }
    name_ = Lower(html_.substr(start, at_ - start));
    // Success comes only at a ">". When the text ends inside the tag the answer is false, and a
    // trailing "<b" is shown as text.
    while (at_ < html_.size()) {
      SkipSpace();
      if (at_ >= html_.size()) {
        return false;
      }
      if (html_[at_] == '>') {
        ++at_;
        return true;
      }
      if (html_[at_] == '/') {
        self_closed_ = true;
        ++at_;
        continue;
      }
      ReadAttribute();
    }
    return false;
  }

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] bool closing() const { return closing_; }
  [[nodiscard]] std::size_t end() const { return at_; }

  // Appends the tag as the note keeps it.
  void AppendKept(std::string& out) const {
    out += closing_ ? "</" : "<";
    out += name_;
    // An end tag is written with its name alone; attributes it carried are dropped.
    if (closing_) {
      out += '>';
      return;
    }
    for (const auto& [attribute, value] : attributes_) {
      if (KeepsAttribute(name_, attribute, value)) {
        out += ' ';
        out += attribute;
        out += "=\"";
        AppendAttributeValue(value, out);
        out += '"';
      }
    }
    out += self_closed_ ? " />" : ">";
  }

 private:
  void SkipSpace() {
    while (at_ < html_.size() && IsSpace(html_[at_])) {
      ++at_;
    }
  }

  void ReadAttribute() {
    const std::size_t start = at_;
    // A slash after the first character ends the name, so in "<img alt/>" the name is "alt" and
    // Read sees the slash.
    while (at_ < html_.size() && !IsSpace(html_[at_]) && html_[at_] != '>' && html_[at_] != '=' &&
           !(html_[at_] == '/' && at_ > start)) {
      ++at_;
    }
    std::string attribute = Lower(html_.substr(start, at_ - start));
    // Read has already ruled out space, ">" and "/", so only "=" can leave the name empty. Without
    // the step forward, Read would loop here forever.
    if (at_ == start) {
      ++at_;  // a stray "=": skipped
      return;
    }
    SkipSpace();
    std::string_view value;
    if (at_ < html_.size() && html_[at_] == '=') {
      ++at_;
      SkipSpace();
      if (at_ < html_.size() && (html_[at_] == '"' || html_[at_] == '\'')) {
        const char quote = html_[at_++];
        // Inside quotes a ">" is part of the value, as in alt="a > b". With no closing quote the
        // value runs to the end of the text, and Read then fails.
        const std::size_t close = html_.find(quote, at_);
        const std::size_t stop = close == std::string_view::npos ? html_.size() : close;
        value = html_.substr(at_, stop - at_);
        at_ = close == std::string_view::npos ? html_.size() : close + 1;
      } else {
        const std::size_t value_start = at_;
        // A slash does not end an unquoted value, or an address would be cut at its first one;
        // src=x/> therefore gives "x/".
        while (at_ < html_.size() && !IsSpace(html_[at_]) && html_[at_] != '>') {
          ++at_;
        }
        value = html_.substr(value_start, at_ - value_start);
      }
    }
    attributes_.emplace_back(std::move(attribute), value);
  }

  // A view, not a copy: the note's text must outlive the reader, since AppendKept still reads the
  // values from it.
  std::string_view html_;
  std::size_t at_;
  std::string name_;
  bool closing_ = false;
  bool self_closed_ = false;
  std::vector<std::pair<std::string, std::string_view>> attributes_;  // values in `html_`
};

// The position after the end tag of `name` (lower case) from `from` on, the tag's name in any
// case; the text's end without one.
std::size_t SkipElementContent(std::string_view html, std::string_view name, std::size_t from) {
  // The content is searched as plain text, so end tags of other elements are passed over, and one
  // inside a quoted string counts.
  for (std::size_t close = html.find("</", from); close != std::string_view::npos;
       close = html.find("</", close + 1)) {
    if (EqualsIgnoringCase(html.substr(close + 2, name.size()), name)) {
      const std::size_t end = html.find('>', close);
      return end == std::string_view::npos ? html.size() : end + 1;
    }
  }
  return html.size();
}

}  // namespace

std::string SanitizeNoteHtml(const std::string& html) {
  std::string out;
  out.reserve(html.size());
  std::size_t at = 0;
  while (at < html.size()) {
    const std::size_t open = html.find('<', at);
    if (open == std::string::npos) {
      out.append(html, at, std::string::npos);
      break;
    }
    out.append(html, at, open - at);
    // Comments are tested before the general "<!" below, which stops at the first ">": "<!-- a > b
    // -->" would otherwise leave " b -->" in the note.
    if (html.compare(open, 4, "<!--") == 0) {
      const std::size_t close = html.find("-->", open + 4);
      at = close == std::string::npos ? html.size() : close + 3;
      continue;
    }
    if (html.compare(open, 2, "<!") == 0 || html.compare(open, 2, "<?") == 0) {
      const std::size_t close = html.find('>', open);
      at = close == std::string::npos ? html.size() : close + 1;
      continue;
    }
    TagReader tag(html, open + 1);
    if (!tag.Read()) {
      out += "&lt;";  // a "<" that starts no tag is text
      // Only the "<" is used up, so a real tag soon after it is still found: "a < <b>x" becomes "a
      // &lt; <b>x".
      at = open + 1;
      continue;
    }
    at = tag.end();
    if (In(kDroppedWithContent, tag.name())) {
      // A stray end tag goes alone; skipping from it would swallow the text that follows.
      if (!tag.closing()) {
        at = SkipElementContent(html, tag.name(), at);
      }
      continue;
    }
    if (IsKept(tag.name())) {
      tag.AppendKept(out);
    }
  }
  return out;
}

}  // namespace jwtalk
