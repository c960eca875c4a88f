#pragma once

// Turning plain text and HTML fragments into QTF rich text: the template engine's "x-q",
// "x-h", "x-u" and "x-time" modifiers, and the escaping routines that the views call directly.
// The objects hold only their escape table, so one object serves every expansion.

#include <ctemplate/template_modifiers.h>

#include <array>
#include <ostream>
#include <string>

namespace net {
class XmlElement;
}  // namespace net

namespace jwtalk {

class QtfEscape : public ctemplate::TemplateModifier {
 public:
  QtfEscape();

  // "x-q": every flagged byte preceded by the escape character "`".
  void Modify(const char* in, size_t inlen, const ctemplate::PerExpandData* data,
              ctemplate::ExpandEmitter* out, const std::string& arg) const override;

  // Punctuation and control bytes get "`" in front; letters, digits, ".,;!?%()/<># " and bytes
  // of 128 and above pass unchanged. A zero byte is left out: the reader would end there.
  [[nodiscard]] std::string Escape(const std::string& text) const;

  // Converts an HTML fragment (line breaks, paragraphs, links and inline images) to QTF and
  // writes it to `out`; false, writing nothing, when the fragment does not parse.
  bool HtmlToQtf(const char* html, size_t length, std::ostream& out) const;
  // Converts one parsed element and its descendants, at any depth; `link` is the link target in
  // force. Image sizes that are not digits (or digits and "px") are left at 0.
  void HtmlImgToQtf(const net::XmlElement& element, const std::string& link,
                    std::ostream& out) const;

 protected:
  void AppendEscaped(const std::string& text, std::string& out) const;

 private:
  std::array<bool, 256> escaped_{};
};

// "x-h": HtmlToQtf of the text; nothing for a fragment that does not parse.
class HtmlQtfEscape : public QtfEscape {
 public:
  void Modify(const char* in, size_t inlen, const ctemplate::PerExpandData* data,
              ctemplate::ExpandEmitter* out, const std::string& arg) const override;
};

// "x-time": milliseconds since 1970 as a short local time ("hh:mm", or "MM-DD hh:mm" away from
// today); text that is no integer is treated as "x-h" would.
class TimeEscape : public HtmlQtfEscape {
 public:
  void Modify(const char* in, size_t inlen, const ctemplate::PerExpandData* data,
              ctemplate::ExpandEmitter* out, const std::string& arg) const override;
};

// "x-u": HTML entities decoded, then escaped as "x-q".
class UrlQtfEscape : public QtfEscape {
 public:
  void Modify(const char* in, size_t inlen, const ctemplate::PerExpandData* data,
              ctemplate::ExpandEmitter* out, const std::string& arg) const override;
};

// The data part of a QTF object ("@@type:cx&cy" + data) in the format's 7-bit form.
[[nodiscard]] std::string EncodeQtfObjectData(const std::string& bytes);

}  // namespace jwtalk
