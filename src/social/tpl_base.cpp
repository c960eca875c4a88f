#include "social/tpl_base.h"

#include "config/config_impl.h"
#include "net/xml_element.h"
#include "social/feed_xml.h"
#include <ctemplate/template.h>
#include <ctemplate/template_dictionary.h>

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace jwtalk {
namespace {

using ctemplate::TemplateDictionary;
using net::XmlElement;

constexpr int kTemplateVersion = 1;  // the version of the feed templates this client reads
constexpr const char* kDefaultQtfPrefix = "[@(51,51,51)px6;+78 ";
constexpr const char* kDefaultQtfSuffix = "]";

constexpr size_t kMaxParsedTemplates = 256;

// The template of `text`, null when the engine refuses it. Parsed once and kept: every story
// item and comment row of a kind expands the same text, and parsing it again cost more than
// expanding it. Expanding a kept template is safe from any thread; the kept set is bounded
// (templates can arrive with stories), emptied when full. Never destroyed: renders may run
// on worker threads until the process ends.
std::shared_ptr<const ctemplate::Template> ParseTemplate(const std::string& text) {
  static std::mutex lock;
  static auto* const parsed =
      new std::unordered_map<std::string, std::shared_ptr<const ctemplate::Template>>();
  const std::lock_guard<std::mutex> hold(lock);
  if (const auto found = parsed->find(text); found != parsed->end()) {
    return found->second;
  }
  if (parsed->size() >= kMaxParsedTemplates) {
    parsed->clear();
  }
  std::shared_ptr<const ctemplate::Template> tpl(
      ctemplate::Template::StringToTemplate(text, ctemplate::DO_NOT_STRIP));
  parsed->emplace(text, tpl);
  return tpl;
}

bool HasChildElement(const XmlElement& element) { return element.FirstElement() != nullptr; }

std::string FullName(const std::string& prefix, const XmlElement& element) {
  const std::string& local = element.Name().LocalPart();
  return prefix.empty() ? local : prefix + "_" + local;
}

struct HtmlFlags {
  bool share_comment = false;
  bool status_re = false;
};

// The HTML form: every leaf becomes a variable of the current dictionary and a template-global
// under its full name; every element with children shows the section of its local name.
void FillFeedDictionary(TemplateDictionary& root, TemplateDictionary& current,
                        const XmlElement* first, const std::string& prefix, HtmlFlags& flags) {
  for (const XmlElement* e = first; e; e = e->NextElement()) {
    const std::string name = FullName(prefix, *e);
    if (HasChildElement(*e)) {
      TemplateDictionary* section = root.AddSectionDictionary(e->Name().LocalPart());
      if (name == "album_photo") {
        FillFeedDictionary(root, *section, e->FirstElement(), name, flags);
      } else {
        if (name == "status_re") {
          flags.status_re = true;
        }
        FillFeedDictionary(root, current, e->FirstElement(), name, flags);
      }
    } else {
      const std::string text = ValueText(e);
      current.SetValue(name, text);
      root.SetTemplateGlobalValue(name, text);
      if (name == "share_comment" && !text.empty()) {
        flags.share_comment = true;
      }
    }
  }
}

// One level of the rich-text form. Repeated child names become one section record each; a
// level ends early at a leaf whose name it has already seen and answers that element, so the
// caller starts a new record there. Answers null when the run is exhausted.
const XmlElement* FillQtfLevel(TemplateDictionary& root, TemplateDictionary& dict,
                               const XmlElement* first, const std::string& prefix) {
  std::map<std::string, int> counts;
  for (const XmlElement* e = first; e; e = e->NextElement()) {
    const std::string& local = e->Name().LocalPart();
    const std::string name = FullName(prefix, *e);
    int& count = counts[local];
    if (HasChildElement(*e)) {
      const XmlElement* start = e->FirstElement();
      do {
        TemplateDictionary* section = dict.AddSectionDictionary(local);
        section->SetIntValue("i0", count);
        section->SetIntValue("i", count + 1);
        start = FillQtfLevel(root, *section, start, name);
        ++count;
      } while (start != nullptr);
    } else {
      if (count > 0) {
        return e;
      }
      const std::string text = ValueText(e);
      dict.SetValue(local, text);
      root.SetTemplateGlobalValue(name, text);
      if (!text.empty()) {
        root.ShowSection(name);
      }
      ++count;
    }
  }
  return nullptr;
}

void FillQtfDictionary(TemplateDictionary& root, const XmlElement& content_root) {
  const XmlElement* start = content_root.FirstElement();
  while (start != nullptr) {
    start = FillQtfLevel(root, root, start, "");
  }
}

void TrimTrailingBlanks(std::string& text) {
  const size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
}

std::string WithoutControlBytes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 32) {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

void TplBase::SetTemplate(const std::string& text) {
  template_ = ParseTemplate(text) ? text : std::string();
}

void TplBase::SetHtmlTemplate(const std::string& text) {
  htmltpl = ParseTemplate(text) ? text : std::string();
}

void TplBase::ParseFields(const net::XmlElement&) {}

bool TplBase::Render(std::string& out, const std::string& section) {
  return RenderHtml(htmltpl, out, section);
}

bool TplBase::RenderWithData(const std::string& html_template, std::string& out,
                             const std::string& section) {
  return RenderHtml(html_template, out, section);
}

bool TplBase::RenderHtml(const std::string& template_text, std::string& out,
                         const std::string& section) {
  StripTitleMarkup();
  const std::unique_ptr<XmlElement> root = ParseFeedXml(content);
  if (!root) {
    return false;
  }
  TemplateDictionary dict("feeds");
  HtmlFlags flags;
  FillFeedDictionary(dict, dict, root->FirstElement(), "", flags);
  ParseFields(*root);
  if (!section.empty()) {
    dict.ShowSection(section);
  }
  if (section == "CONTENT" && flags.share_comment) {
    dict.ShowSection("share_comment");
  }
  if (flags.status_re) {
    dict.ShowSection("status_re");
  }
  std::string expanded;
  bool ok = false;
  if (const auto tpl = ParseTemplate(template_text)) {
    ok = tpl->Expand(&expanded, &dict);
  }
  out = EscapeStrayAmp(EscapeStrayLt(expanded));
  return ok;
}

bool TplBase::RenderQtf(std::string& out, const std::string& section, bool show_content) {
  const std::unique_ptr<XmlElement> root = ParseFeedXml(content);
  if (!root) {
    return false;
  }
  TemplateDictionary dict("feeds");
  FillQtfDictionary(dict, *root);
  ParseFields(*root);
  dict.SetTemplateGlobalValue("_", "x");
  dict.SetTemplateGlobalValue("TL", "{{");
  dict.SetTemplateGlobalValue("TR", "}}");
  if (show_content) {
    dict.ShowSection("CONTENT");
  }
  if (!section.empty()) {
    dict.ShowSection(section);
  }
  dict.ShowSection("VER_" + std::to_string(kTemplateVersion));
  for (int n = kTemplateVersion; n <= 50; ++n) {
    dict.ShowSection("VER_LT_" + std::to_string(n));
  }
  for (int n = 1; n <= kTemplateVersion; ++n) {
    dict.ShowSection("VER_GT_" + std::to_string(n));
  }
  const auto tpl = ParseTemplate(WithoutControlBytes(template_));
  if (!tpl) {
    return false;
  }
  // The expansion is appended to what the caller's text already holds; the frame then goes
  // around the whole of it.
  std::string result = out;
  if (!tpl->Expand(&result, &dict)) {
    return false;
  }
  const jwbase::ConfigImpl& config = jwbase::AppConfig();
  std::string prefix = kDefaultQtfPrefix;
  std::string suffix = kDefaultQtfSuffix;
  if (config.Contains("feed.qtf-prefix") && config.Contains("feed.qtf-suffix")) {
    prefix = config.GetString("feed.qtf-prefix");
    suffix = config.GetString("feed.qtf-suffix");
  } else {
    TrimTrailingBlanks(result);
  }
  out = prefix + result + suffix;
  return true;
}

bool TplBase::StripTitleMarkup() {
  const size_t type_at = content.find("<xfe:type>601</xfe:type>");
  if (type_at == std::string::npos) {
    return false;
  }
  const size_t title_at = content.find("<xfe:title>", type_at);
  if (title_at == std::string::npos) {
    return false;
  }
  std::string filtered = content.substr(0, title_at);
  bool skipping = false;
  for (size_t i = title_at; i < content.size();) {
    const std::string_view rest = std::string_view(content).substr(i);
    if (skipping) {
      if (rest.starts_with("&gt;")) {
        skipping = false;
        i += 4;
      } else {
        ++i;
      }
    } else if (rest.starts_with("&lt;span")) {
      skipping = true;
      i += 8;
    } else if (rest.starts_with("&lt;/span&gt;")) {
      i += 13;
    } else if (rest.starts_with("&lt;wbr /&gt;")) {
      i += 13;
    } else {
      filtered.push_back(content[i++]);
    }
  }
  const bool changed = filtered != content;
  content = std::move(filtered);
  return changed;
}

std::string EscapeStrayLt(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;  // the text before this is in `out`; runs without a "<" go in whole
  for (size_t p = text.find('<'); p != std::string::npos; p = text.find('<', p + 1)) {
    // A "<" opens a tag when the next "<" or ">" after it is a ">", and not at once. The look
    // ahead stops at the next "<" at the latest, so the whole text is read about twice.
    const size_t next = text.find_first_of("<>", p + 1);
    const bool opens_tag = next != std::string::npos && text[next] == '>' && next > p + 1;
    if (!opens_tag) {
      out.append(text, copied, p - copied);
      out += "&lt;";
      copied = p + 1;
    }
  }
  out.append(text, copied, std::string::npos);
  return out;
}

std::string EscapeStrayAmp(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;  // as in EscapeStrayLt
  for (size_t p = text.find('&'); p != std::string::npos; p = text.find('&', p + 1)) {
    bool entity = false;
    for (size_t k = 1; k <= 7 && p + k < text.size(); ++k) {
      if (text[p + k] == ';') {
        entity = true;
        break;
      }
    }
    if (!entity) {
      out.append(text, copied, p + 1 - copied);
      out += "amp;";
      copied = p + 1;
    }
  }
  out.append(text, copied, std::string::npos);
  return out;
}

}  // namespace jwtalk
