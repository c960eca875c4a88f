/*
 * Looks up child elements by local name, reads their text and numbers strictly, and converts
 * between element trees and stored feed text. Printing is one recursive walk that carries the
 * default namespace in force downwards and shares a single table of attribute prefixes across the
 * tree. That table must hold a namespace before any attribute in it is written.
 */
#include "social/feed_xml.h"

#include "net/xml_element.h"
#include "talk/xmpp_names.h"

#include <charconv>
#include <map>
#include <set>

namespace jwtalk {
namespace {

// from_chars takes a leading minus but no plus sign or blanks, and reports overflow as an error.
// The pointer check rejects trailing text, so "12a" gives nullopt rather than 12.
template <typename Int>
std::optional<Int> ReadWhole(std::string_view text) {
  Int value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end) {
    return std::nullopt;
  }
  return value;
}

std::string PrefixedName(const net::QName& name, const std::string& feed_ns) {
  if (name.Namespace() == feed_ns) {
    return std::string(kFeedPrefix) + ":" + name.LocalPart();
  }
  return name.LocalPart();
}

// Prefixes of the other namespaces that attributes of one printed tree are in: "a1", "a2", ...
// in the order met. An attribute without a prefix is in no namespace, so each of them must
// keep one (two attributes of one local name would otherwise clash).
using AttrPrefixes = std::map<std::string, std::string, std::less<>>;

bool HasOwnPrefix(const std::string& ns, const std::string& feed_ns) {
  return ns.empty() || ns == feed_ns || ns == net::kNsXml;
}

std::string AttrName(const net::QName& name, const std::string& feed_ns,
                     const AttrPrefixes& prefixes) {
  const std::string& ns = name.Namespace();
  if (ns == net::kNsXml) {
    return "xml:" + name.LocalPart();  // bound by XML itself, never declared
  }
  if (HasOwnPrefix(ns, feed_ns)) {
    return PrefixedName(name, feed_ns);
  }
  // The result of find is used unchecked: Print must have entered the namespace in the table
  // before it calls this.
  return prefixes.find(ns)->second + ":" + name.LocalPart();
}

void Print(const net::XmlElement& element, const std::string& feed_ns,
           const std::string& default_ns, bool outermost, AttrPrefixes& prefixes,
           std::string* out) {
  const std::string name = PrefixedName(element.Name(), feed_ns);
  out->append("<").append(name);
  std::string inner_default = default_ns;
  if (outermost) {
    out->append(" xmlns:").append(kFeedPrefix).append("=\"");
    net::AppendXmlEscaped(feed_ns, /*in_attribute=*/true, out);
    out->append("\"");
  }
  // Feed elements carry the prefix and leave the default alone. Any other element redeclares the
  // default only when it differs from the one inherited, so an element in no namespace inside one
  // that set a default gets xmlns="", which stops it from inheriting that namespace.
  if (element.Name().Namespace() != feed_ns && element.Name().Namespace() != default_ns) {
    inner_default = element.Name().Namespace();
    out->append(" xmlns=\"");
    net::AppendXmlEscaped(inner_default, /*in_attribute=*/true, out);
    out->append("\"");
  }
  // Each attribute namespace is declared on the element that uses it.
  std::set<std::string_view> declared;
  for (const net::XmlAttr& attr : element.Attrs()) {
    const std::string& ns = attr.name.Namespace();
    // A namespace shared by two attributes of one element is declared once, since repeating the
    // declaration would make the tag ill-formed.
    if (HasOwnPrefix(ns, feed_ns) || !declared.insert(ns).second) {
      continue;
    }
    // A namespace met before keeps its prefix, because try_emplace then ignores the new name;
    // otherwise the first gets a1, the second a2. The declaration is written again either way, as
    // an earlier one may sit on a sibling and be out of scope here.
    const auto [it, added] = prefixes.try_emplace(ns, "a" + std::to_string(prefixes.size() + 1));
    out->append(" xmlns:").append(it->second).append("=\"");
    net::AppendXmlEscaped(ns, /*in_attribute=*/true, out);
    out->append("\"");
  }
  for (const net::XmlAttr& attr : element.Attrs()) {
    out->append(" ").append(AttrName(attr.name, feed_ns, prefixes)).append("=\"");
    net::AppendXmlEscaped(attr.value, /*in_attribute=*/true, out);
    out->append("\"");
  }
  if (!element.HasChildren()) {
    out->append("/>");
    return;
  }
  out->append(">");
  for (const net::XmlChild* child = element.FirstChild(); child; child = child->NextChild()) {
    if (child->IsText()) {
      net::AppendXmlEscaped(child->AsText()->Text(), /*in_attribute=*/false, out);
    } else {
      // Children receive the default this element leaves in force, while the prefix table is
      // passed by reference and keeps growing.
      Print(*child->AsElement(), feed_ns, inner_default, /*outermost=*/false, prefixes, out);
    }
  }
  out->append("</").append(name).append(">");
}

}  // namespace

const std::string& FeedNamespace() { return Service().ns_feed; }

const net::XmlElement* FirstChildNamed(const net::XmlElement& parent, std::string_view local) {
  for (const net::XmlElement* e = parent.FirstElement(); e; e = e->NextElement()) {
    if (e->Name().LocalPart() == local) {
      return e;
    }
  }
  return nullptr;
}

const net::XmlElement* LastChildNamed(const net::XmlElement& parent, std::string_view local) {
  const net::XmlElement* last = nullptr;
  for (const net::XmlElement* e = parent.FirstElement(); e; e = e->NextElement()) {
    if (e->Name().LocalPart() == local) {
      last = e;
    }
  }
  return last;
}

std::string ValueText(const net::XmlElement* element) {
  if (element == nullptr) {
    return {};
  }
  const net::XmlChild* child = element->FirstChild();
  if (child == nullptr || !child->IsText() || child->NextChild() != nullptr) {
    return {};
  }
  return child->AsText()->Text();
}

// With duplicates the last one decides even if it is empty: a filled element followed by an empty
// one of the same name gives "".
std::string ChildValue(const net::XmlElement& parent, std::string_view local) {
  return ValueText(LastChildNamed(parent, local));
}

std::optional<int64_t> ReadInt64(std::string_view text) { return ReadWhole<int64_t>(text); }
std::optional<int32_t> ReadInt32(std::string_view text) { return ReadWhole<int32_t>(text); }

// The table lives for one call, so numbering restarts at a1 for each printed tree. The empty
// starting default lets an outermost element without a namespace print no xmlns of its own.
std::string FeedXmlText(const net::XmlElement& element) {
  std::string out;
  AttrPrefixes prefixes;
  Print(element, FeedNamespace(), /*default_ns=*/"", /*outermost=*/true, prefixes, &out);
  return out;
}

std::unique_ptr<net::XmlElement> ParseFeedXml(const std::string& text) {
  return net::XmlElement::ForStr(text);
}

}  // namespace jwtalk
