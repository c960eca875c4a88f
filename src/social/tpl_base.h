#pragma once

// The base of every record that is shown through a template: the record's own XML content and
// the two templates (rich text and HTML) that turn it into displayed text.

#include <string>

namespace net {
class XmlElement;
}  // namespace net

namespace jwtalk {

class TplBase {
 public:
  TplBase() = default;
  TplBase(const TplBase&) = default;
  TplBase& operator=(const TplBase&) = default;

  // Stores `text` when the template engine accepts it as a template (parsed as it is, no
  // whitespace stripping), else the empty text.
  void SetTemplate(const std::string& text);
  void SetHtmlTemplate(const std::string& text);

  // Called by the renderers with the parsed root element of `content`; the base reads nothing.
  virtual void ParseFields(const net::XmlElement& root);

  // The HTML form: rewrites `content` (title markup of blog items), expands `htmltpl` and
  // replaces `out`. False when `content` does not parse (out untouched) or the template does
  // not parse or expand (out emptied).
  bool Render(std::string& out, const std::string& section);
  // As Render with the caller's template text in place of `htmltpl`.
  bool RenderWithData(const std::string& html_template, std::string& out,
                      const std::string& section);
  // The rich-text (QTF) form: expands `template` and appends to `out`, framed by the feed's
  // QTF prefix and suffix. Leaves the record's texts unchanged.
  bool RenderQtf(std::string& out, const std::string& section, bool show_content);

  // Drops the span and word-break markup from the title of a blog item's content; answers
  // whether `content` changed.
  bool StripTitleMarkup();

  std::string content;
  std::string template_;  // the rich-text template ("template" is a keyword here)
  std::string htmltpl;

 protected:
  // Records are copied and destroyed as their concrete type, never through a base pointer.
  ~TplBase() = default;

 private:
  bool RenderHtml(const std::string& template_text, std::string& out, const std::string& section);
};

// Helpers of the HTML form, also used by the comment rows of the views.
[[nodiscard]] std::string EscapeStrayLt(const std::string& text);
[[nodiscard]] std::string EscapeStrayAmp(const std::string& text);

}  // namespace jwtalk
