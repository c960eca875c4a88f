/*
 * Implements template modifiers that turn a variable's text, or the value given in the template,
 * into a product, escaped XML, plain text or encoded object data. The text modifiers share
 * DecodedSource, which picks the source and decodes its HTML entities before any escaping or
 * encoding. RegisterTextEscapers binds the names to the objects passed in, some objects under
 * several names; the modifiers here see only whether arg is empty, not which name was used.
 */
#include "feed/template_modifiers.h"

#include "base/html_entities.h"
#include "social/feed_xml.h"

#include <utility>

namespace jwtalk {
namespace {

// The engine passes a modifier's value with its leading "=".
std::string ValueOf(const std::string& arg) { return arg.empty() ? arg : arg.substr(1); }

// The value when one is given, else the variable's text, with HTML entities decoded.
std::string DecodedSource(const char* in, size_t inlen, const std::string& arg) {
  // An empty arg means that no value was given, while a bare "=" is a given but empty value and
  // yields empty text, not the variable's.
  const std::string source = arg.empty() ? std::string(in, inlen) : ValueOf(arg);
  return jwbase::DecodeHtmlEntitiesInString(source);
}

}  // namespace

void NumberEscape::Modify(const char* in, size_t inlen, const ctemplate::PerExpandData*,
                          ctemplate::ExpandEmitter* out, const std::string& arg) const {
  if (arg.empty()) {
    out->Emit(in, inlen);
    return;
  }
  const auto number = ReadInt32(std::string_view(in, inlen));
  const auto factor = ReadInt32(ValueOf(arg));
  if (number && factor) {
    // Widened before multiplying, so 100000 × 100000 gives 10000000000 instead of overflowing 32
    // bits.
    out->Emit(std::to_string(static_cast<int64_t>(*number) * *factor));
  }
}

void HtmlUnescapeAndXmlEscape::Modify(const char* in, size_t inlen, const ctemplate::PerExpandData*,
                                      ctemplate::ExpandEmitter* out, const std::string& arg) const {
  std::string escaped;
  // Decoding first keeps entities from being escaped twice: "&lt;" becomes "<" and then "&lt;"
  // again, not "&amp;lt;".
  for (const char c : DecodedSource(in, inlen, arg)) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped.push_back(c);
    }
  }
  out->Emit(escaped);
}

void HtmlDataUnescape::Modify(const char* in, size_t inlen, const ctemplate::PerExpandData*,
                              ctemplate::ExpandEmitter* out, const std::string& arg) const {
  out->Emit(DecodedSource(in, inlen, arg));
}

void HtmlRichObjectDataEscape::Modify(const char* in, size_t inlen, const ctemplate::PerExpandData*,
                                      ctemplate::ExpandEmitter* out, const std::string& arg) const {
  out->Emit(EncodeQtfObjectData(DecodedSource(in, inlen, arg)));
}

void HtmlRichObjectDataEscapeSpaceEnd::Modify(const char* in, size_t inlen,
                                              const ctemplate::PerExpandData*,
                                              ctemplate::ExpandEmitter* out,
                                              const std::string& arg) const {
  std::string data = DecodedSource(in, inlen, arg);
  // At least one blank is added even when the groups are already full: 10 bytes get 4, 14 bytes
  // get 7, and empty data gets 7.
  data.append(7 - data.size() % 7, ' ');
  out->Emit(EncodeQtfObjectData(data));
}

bool RegisterTextEscapers(const TextEscapers& e) {
  const std::pair<const char*, const ctemplate::TemplateModifier*> table[] = {
      {"x-xe", &e.xml},
      {"x-hx", &e.html_unescape_xml},
      {"x-hdu", &e.html_data_unescape},
      {"x-lm=", &e.layer_margin},
      {"x-R=", &e.rich_object},
      {"x-r", &e.rich_object},
      {"x-Rs=", &e.rich_object_space_end},
      {"x-rs", &e.rich_object_space_end},
      {"x-hR=", &e.rich_object},
      {"x-hr", &e.rich_object},
      {"x-hRs=", &e.rich_object_space_end},
      {"x-hrs", &e.rich_object_space_end},
      {"x-q", &e.qtf},
      {"x-h", &e.html_qtf},
      {"x-u", &e.url_qtf},
      {"x-N=", &e.number},
      {"x-n", &e.number},
      {"x-time", &e.time},
  };
  bool all = true;
  for (const auto& [name, modifier] : table) {
    // AddModifier stands left of the && so that one refused name does not stop the remaining
    // registrations.
    all = ctemplate::AddModifier(name, modifier) && all;
  }
  return all;
}

}  // namespace jwtalk
