#pragma once

// The remaining modifiers that feed templates use, and the set of all of them that start-up
// registers with the template engine. Names with a trailing "=" take a value in the template
// ("{{n:x-N=2}}"); the engine passes it with its "=".

#include "social/qtf_escape.h"

#include <ctemplate/template_modifiers.h>

namespace jwtalk {

// "x-N=", "x-n": without a value the text as it is; with one, text × value in decimal, or
// nothing when either is no integer.
class NumberEscape : public ctemplate::TemplateModifier {
 public:
  void Modify(const char* in, size_t inlen, const ctemplate::PerExpandData* data,
              ctemplate::ExpandEmitter* out, const std::string& arg) const override;
};

// "x-lm=": the same arithmetic, used for layer margins.
class LayerMargin : public NumberEscape {};

// "x-hx": the value (or the text) with HTML entities decoded, then XML-escaped.
class HtmlUnescapeAndXmlEscape : public ctemplate::XmlEscape {
 public:
  void Modify(const char* in, size_t inlen, const ctemplate::PerExpandData* data,
              ctemplate::ExpandEmitter* out, const std::string& arg) const override;
};

// "x-hdu": the value (or the text) with HTML entities decoded.
class HtmlDataUnescape : public ctemplate::TemplateModifier {
 public:
  void Modify(const char* in, size_t inlen, const ctemplate::PerExpandData* data,
              ctemplate::ExpandEmitter* out, const std::string& arg) const override;
};

// "x-R=", "x-r", "x-hR=", "x-hr": the value (or the text), entities decoded, as QTF object data.
class HtmlRichObjectDataEscape : public ctemplate::TemplateModifier {
 public:
  void Modify(const char* in, size_t inlen, const ctemplate::PerExpandData* data,
              ctemplate::ExpandEmitter* out, const std::string& arg) const override;
};

// "x-Rs=", "x-rs", "x-hRs=", "x-hrs": as above with 1 to 7 blanks appended before encoding, so
// that the data fills whole 7-byte groups.
class HtmlRichObjectDataEscapeSpaceEnd : public ctemplate::TemplateModifier {
 public:
  void Modify(const char* in, size_t inlen, const ctemplate::PerExpandData* data,
              ctemplate::ExpandEmitter* out, const std::string& arg) const override;
};

// One object of each modifier, in the order of construction that start-up uses. It must
// outlive every template expansion of the process: the engine keeps only pointers.
struct TextEscapers {
  HtmlRichObjectDataEscape rich_object;
  HtmlRichObjectDataEscapeSpaceEnd rich_object_space_end;
  QtfEscape qtf;
  HtmlQtfEscape html_qtf;
  UrlQtfEscape url_qtf;
  NumberEscape number;
  TimeEscape time;
  LayerMargin layer_margin;
  HtmlDataUnescape html_data_unescape;
  ctemplate::XmlEscape xml;
  HtmlUnescapeAndXmlEscape html_unescape_xml;
};

// Registers the eighteen modifier names with the template engine; false when the engine
// refused one (a name registered before). Once per process, before any expansion.
bool RegisterTextEscapers(const TextEscapers& escapers);

}  // namespace jwtalk
