/*
 * Holds an XML tree in memory, edits and searches it, and converts it to and from text. Each node
 * owns its next sibling and each element its first child, so moving one owning pointer moves the
 * rest of the chain; the parent and last-child pointers are plain back references that
 * AppendChild, RemoveChild and ClearChildren keep in step. Reading goes through XmlParser, whose
 * events an XmlElementBuilder turns into nodes. Writing goes through XmlWriter, which carries the
 * namespace bindings in force down the tree and undoes them on the way up.
 */
#include "net/xml_element.h"

#include "net/xml_parser.h"

#include <algorithm>

namespace net {
namespace {

// Attr() returns a reference, so its answer for a missing attribute has to outlive the call.
const std::string kEmpty;

// Takes an unsigned byte, so the parts of a multi-byte UTF-8 character pass: 0xC3 counts as 195,
// not as a negative number below 0x20.
bool IsAllowedXmlByte(unsigned char c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

XmlChild::~XmlChild() {
  // Unlink the sibling chain one by one: a recursive release would use stack depth in
  // proportion to the number of siblings.
  auto next = std::move(next_);
  while (next) {
    // The assignment takes over the following node before it deletes the current one, so each
    // sibling dies with an empty next_ and its own destructor has no chain to walk.
    next = std::move(next->next_);
  }
}

// The kind flag is fixed by the subclass constructor, which is what makes the static downcast
// valid; the wrong kind gives null instead.
XmlElement* XmlChild::AsElement() { return is_text_ ? nullptr : static_cast<XmlElement*>(this); }
const XmlElement* XmlChild::AsElement() const {
  return is_text_ ? nullptr : static_cast<const XmlElement*>(this);
}
XmlText* XmlChild::AsText() { return is_text_ ? static_cast<XmlText*>(this) : nullptr; }
const XmlText* XmlChild::AsText() const {
  return is_text_ ? static_cast<const XmlText*>(this) : nullptr;
}

XmlElement::XmlElement(const QName& name) : XmlChild(/*is_text=*/false), name_(name) {}

// The copy starts with no parent and no siblings, whatever the position of the source. Copying
// recurses once per level, so stack use grows with the depth of the tree.
XmlElement::XmlElement(const XmlElement& other)
    : XmlChild(/*is_text=*/false), name_(other.name_), attrs_(other.attrs_) {
  for (const XmlChild* child = other.FirstChild(); child != nullptr; child = child->NextChild()) {
    if (child->IsText()) {
      // Appends directly instead of through AddText(), which would merge neighbouring runs; the
      // copy keeps the same child boundaries as the source.
      AppendChild(std::make_unique<XmlText>(child->AsText()->Text()));
    } else {
      AppendChild(std::make_unique<XmlElement>(*child->AsElement()));
    }
  }
}

// Must empty the element before the members go: releasing first_child_ by itself would recurse
// once per level of nesting.
XmlElement::~XmlElement() { ClearChildren(); }

const std::string& XmlElement::Attr(const QName& name) const {
  for (const auto& attr : attrs_) {
    if (attr.name == name) {
      return attr.value;
    }
  }
  return kEmpty;
}

bool XmlElement::HasAttr(const QName& name) const {
  return std::any_of(attrs_.begin(), attrs_.end(),
                     [&](const XmlAttr& attr) { return attr.name == name; });
}

// Replacing a value keeps the attribute's place in the order; a new name goes to the end.
void XmlElement::SetAttr(const QName& name, std::string_view value) {
  for (auto& attr : attrs_) {
    if (attr.name == name) {
      attr.value = value;
      return;
    }
  }
  attrs_.push_back(XmlAttr{name, std::string(value)});
}

void XmlElement::ClearAttr(const QName& name) {
  std::erase_if(attrs_, [&](const XmlAttr& attr) { return attr.name == name; });
}

// The non-const lookups reuse the const ones. Casting const away is valid because this object was
// reached as non-const.
XmlElement* XmlElement::FirstElement() {
  return const_cast<XmlElement*>(std::as_const(*this).FirstElement());
}
const XmlElement* XmlElement::FirstElement() const {
  for (const XmlChild* child = FirstChild(); child != nullptr; child = child->NextChild()) {
    if (!child->IsText()) {
      return child->AsElement();
    }
  }
  return nullptr;
}

XmlElement* XmlElement::NextElement() {
  return const_cast<XmlElement*>(std::as_const(*this).NextElement());
}
const XmlElement* XmlElement::NextElement() const {
  for (const XmlChild* child = NextChild(); child != nullptr; child = child->NextChild()) {
    if (!child->IsText()) {
      return child->AsElement();
    }
  }
  return nullptr;
}

XmlElement* XmlElement::FirstNamed(const QName& name) {
  return const_cast<XmlElement*>(std::as_const(*this).FirstNamed(name));
}
// Looks at direct children, not deeper descendants. Together with NextNamed() it forms a loop over
// the matching children, which ends at null.
const XmlElement* XmlElement::FirstNamed(const QName& name) const {
  for (const XmlElement* e = FirstElement(); e != nullptr; e = e->NextElement()) {
    if (e->Name() == name) {
      return e;
    }
  }
  return nullptr;
}

XmlElement* XmlElement::NextNamed(const QName& name) {
  return const_cast<XmlElement*>(std::as_const(*this).NextNamed(name));
}
const XmlElement* XmlElement::NextNamed(const QName& name) const {
  for (const XmlElement* e = NextElement(); e != nullptr; e = e->NextElement()) {
    if (e->Name() == name) {
      return e;
    }
  }
  return nullptr;
}

XmlElement* XmlElement::FirstWithNamespace(std::string_view ns) {
  return const_cast<XmlElement*>(std::as_const(*this).FirstWithNamespace(ns));
}
const XmlElement* XmlElement::FirstWithNamespace(std::string_view ns) const {
  for (const XmlElement* e = FirstElement(); e != nullptr; e = e->NextElement()) {
    if (e->Name().Namespace() == ns) {
      return e;
    }
  }
  return nullptr;
}

XmlElement* XmlElement::NextWithNamespace(std::string_view ns) {
  return const_cast<XmlElement*>(std::as_const(*this).NextWithNamespace(ns));
}
const XmlElement* XmlElement::NextWithNamespace(std::string_view ns) const {
  for (const XmlElement* e = NextElement(); e != nullptr; e = e->NextElement()) {
    if (e->Name().Namespace() == ns) {
      return e;
    }
  }
  return nullptr;
}

// Text inside child elements is skipped: for <a>x<b>y</b>z</a> the result is "xz".
std::string XmlElement::BodyText() const {
  std::string text;
  for (const XmlChild* child = FirstChild(); child != nullptr; child = child->NextChild()) {
    if (child->IsText()) {
      text += child->AsText()->Text();
    }
  }
  return text;
}

// A missing child and a child without text give the same answer; use FirstNamed() to tell them
// apart.
std::string XmlElement::TextNamed(const QName& name) const {
  const XmlElement* child = FirstNamed(name);
  return child != nullptr ? child->BodyText() : std::string();
}

// The old children are released before the text is read, so the view must not point into a text
// child of this element.
void XmlElement::SetBodyText(std::string_view text) {
  ClearChildren();
  AddText(text);
}

// The returned pointer is borrowed: the tree owns the child, and the pointer lasts until the child
// is destroyed.
XmlElement* XmlElement::AddElement(std::unique_ptr<XmlElement> child) {
  XmlElement* raw = child.get();
  AppendChild(std::move(child));
  return raw;
}

void XmlElement::AddText(std::string_view text) {
  if (text.empty()) {
    return;
  }
  // The parser may report one run of text in several pieces; extending the last text child makes
  // them a single node.
  if (last_child_ != nullptr && last_child_->IsText()) {
    last_child_->AsText()->AddText(text);
    return;
  }
  AppendChild(std::make_unique<XmlText>(text));
}

// Constant time thanks to last_child_. The child must be non-null and have no next sibling, or
// last_child_ would not be the end of the list.
void XmlElement::AppendChild(std::unique_ptr<XmlChild> child) {
  child->parent_ = this;
  XmlChild* raw = child.get();
  if (last_child_ == nullptr) {
    first_child_ = std::move(child);
  } else {
    last_child_->next_ = std::move(child);
  }
  last_child_ = raw;
}

// Null or a node with another parent changes nothing and gives null. The parent check also
// guarantees that the search below finds the child before the list ends.
std::unique_ptr<XmlChild> XmlElement::RemoveChild(XmlChild* child) {
  if (child == nullptr || child->parent_ != this) {
    return nullptr;
  }
  // Points at the owning pointer itself, so the first child and later ones are unlinked the same
  // way. Removing C from A, B, C ends with link at B's next_ and previous at B, which becomes the
  // last child.
  std::unique_ptr<XmlChild>* link = &first_child_;
  XmlChild* previous = nullptr;
  while (link->get() != child) {
    previous = link->get();
    link = &previous->next_;
  }
  std::unique_ptr<XmlChild> removed = std::move(*link);
  *link = std::move(removed->next_);
  if (last_child_ == child) {
    last_child_ = previous;
  }
  removed->parent_ = nullptr;
  return removed;
}

void XmlElement::ClearChildren() {
  // Releases deep trees without recursion: every element's children are moved into a work
  // list before the element itself goes.
  std::vector<std::unique_ptr<XmlChild>> work;
  for (auto next = std::move(first_child_); next;) {
    // Detaching the next sibling first leaves each queued node standing alone, so destroying it
    // later cannot take others with it.
    auto after = std::move(next->next_);
    work.push_back(std::move(next));
    next = std::move(after);
  }
  last_child_ = nullptr;
  while (!work.empty()) {
    auto node = std::move(work.back());
    work.pop_back();
    if (!node->IsText()) {
      auto* element = node->AsElement();
      // By the time this node is destroyed at the end of the iteration its children are in the
      // work list, so its destructor's own ClearChildren() finds nothing and the stack stays flat.
      for (auto next = std::move(element->first_child_); next;) {
        auto after = std::move(next->next_);
        work.push_back(std::move(next));
        next = std::move(after);
      }
      element->last_child_ = nullptr;
    }
  }
}

std::string XmlElement::Str() const {
  std::string out;
  // With an empty scope nothing counts as declared, so the result carries its own namespace
  // declarations and can be read alone.
  AppendXml(*this, XmlScope{}, &out);
  return out;
}

std::unique_ptr<XmlElement> XmlElement::ForStr(std::string_view text) {
  struct Builder : XmlParser::Handler {
    XmlElementBuilder builder;
    std::unique_ptr<XmlElement> root;
    void OnStartElement(const QName& name, std::vector<XmlAttr> attrs) override {
      builder.Start(name, std::move(attrs));
    }
    void OnEndElement() override {
      // End() gives null for inner elements and the finished tree for the outermost one.
      if (auto done = builder.End()) {
        root = std::move(done);
      }
    }
    void OnText(std::string_view t) override { builder.Text(t); }
  } handler;
  XmlParser parser(&handler);
  // Marking the input as final makes a document that stops before its last end tag an error
  // instead of a wait for more bytes.
  if (parser.Parse(text, /*is_final=*/true) != XmlParser::Result::kOk) {
    return nullptr;
  }
  return std::move(handler.root);
}

void AppendXmlEscaped(std::string_view text, bool in_attribute, std::string* out) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&':
        *out += "&amp;";
        break;
      case '<':
        *out += "&lt;";
        break;
      // Escaping this too keeps "]]>" out of the text, which XML does not allow there.
      case '>':
        *out += "&gt;";
        break;
      case '"':
        *out += in_attribute ? "&quot;" : "\"";
        break;
      // A parser turns a raw tab or line feed in an attribute value into a space; the character
      // reference survives the round trip.
      case '\t':
        *out += in_attribute ? "&#9;" : "\t";
        break;
      case '\n':
        *out += in_attribute ? "&#10;" : "\n";
        break;
      case '\r':
        *out += "&#13;";  // a raw CR would come back as LF from any XML parser
        break;
      default:
        if (IsAllowedXmlByte(c)) {
          out->push_back(ch);
        }
    }
  }
}

namespace {

// Writes one element and its subtree; the scope grows with the declarations made on the way.
class XmlWriter {
 public:
  // Copies the scope, so bindings added while writing do not reach the caller's.
  XmlWriter(const XmlScope& scope, std::string* out) : scope_(scope), out_(out) {}

  void Write(const XmlElement& element) {
    const auto saved_default = scope_.default_ns;
    const auto saved_prefixes = scope_.prefixes.size();
    std::vector<std::pair<std::string, std::string>> declare;  // (prefix or "", namespace)

    const std::string& ns = element.Name().Namespace();
    std::string element_prefix;
    // An element in the current default namespace needs no prefix. Otherwise a bound prefix is
    // used, and failing that the default is redeclared. Inside "jabber:client", an element in
    // "urn:x" gets xmlns="urn:x", its children in "urn:x" get nothing, and a child back in
    // "jabber:client" declares that again.
    if (ns != scope_.default_ns) {
      if (const auto* bound = FindPrefix(ns)) {
        element_prefix = *bound;
      } else {
        declare.emplace_back("", ns);
        scope_.default_ns = ns;
      }
    }
    std::vector<std::string> attr_prefixes;
    for (const auto& attr : element.Attrs()) {
      const std::string& attr_ns = attr.name.Namespace();
      // The default namespace does not apply to attributes: one without a prefix is in no
      // namespace. So a namespaced attribute needs a prefix even when its namespace is the
      // default. Each branch adds one entry, keeping attr_prefixes parallel to Attrs().
      if (attr_ns.empty()) {
        attr_prefixes.emplace_back();
      } else if (attr_ns == kNsXml) {
        // XML itself binds this prefix, so it needs no declaration.
        attr_prefixes.emplace_back("xml");
      } else if (const auto* bound = FindPrefix(attr_ns)) {
        attr_prefixes.push_back(*bound);
      } else {
        // The counter is not wound back with the scope: if one element uses ns1 and ns2, a later
        // sibling that needs a new prefix gets ns3. Adding the binding to the scope at once lets
        // the next attribute and the descendants reuse it.
        std::string prefix = "ns" + std::to_string(++generated_);
        scope_.prefixes.emplace_back(prefix, attr_ns);
        declare.emplace_back(prefix, attr_ns);
        attr_prefixes.push_back(std::move(prefix));
      }
    }

    const std::string qualified = element_prefix.empty()
                                      ? element.Name().LocalPart()
                                      : element_prefix + ":" + element.Name().LocalPart();
    *out_ += '<';
    *out_ += qualified;
    for (const auto& [prefix, decl_ns] : declare) {
      *out_ += prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
      AppendXmlEscaped(decl_ns, /*in_attribute=*/true, out_);
      *out_ += '"';
    }
    for (std::size_t i = 0; i < element.Attrs().size(); ++i) {
      const auto& attr = element.Attrs()[i];
      *out_ += ' ';
      if (!attr_prefixes[i].empty()) {
        *out_ += attr_prefixes[i];
        *out_ += ':';
      }
      *out_ += attr.name.LocalPart();
      *out_ += "=\"";
      AppendXmlEscaped(attr.value, /*in_attribute=*/true, out_);
      *out_ += '"';
    }
    if (!element.HasChildren()) {
      *out_ += "/>";
    } else {
      *out_ += '>';
      for (const XmlChild* child = element.FirstChild(); child != nullptr;
           child = child->NextChild()) {
        if (child->IsText()) {
          AppendXmlEscaped(child->AsText()->Text(), /*in_attribute=*/false, out_);
        } else {
          // Recurses with this element's declarations in force, one stack frame per level.
          Write(*child->AsElement());
        }
      }
      *out_ += "</";
      *out_ += qualified;
      *out_ += '>';
    }
    // These declarations end with the element, so the next sibling must see the parent's bindings
    // again.
    scope_.default_ns = saved_default;
    scope_.prefixes.resize(saved_prefixes);
  }

 private:
  const std::string* FindPrefix(const std::string& ns) const {
    // Searches from the newest binding, so the innermost prefix wins when several stand for one
    // namespace. The result points into the scope and must be copied before prefixes are added or
    // removed.
    for (auto it = scope_.prefixes.rbegin(); it != scope_.prefixes.rend(); ++it) {
      if (it->second == ns) {
        return &it->first;
      }
    }
    return nullptr;
  }

  XmlScope scope_;
  std::string* out_;
  int generated_ = 0;
};

}  // namespace

// Each call has its own writer, so generated prefixes start again at ns1.
void AppendXml(const XmlElement& element, const XmlScope& scope, std::string* out) {
  XmlWriter(scope, out).Write(element);
}

}  // namespace net
