#pragma once

#include "net/qname.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

class XmlElement;
class XmlElementBuilder;
class XmlText;

// A node of an XML tree: an element or a run of text. Siblings form a singly linked list that
// the parent owns. Trees are not shared between threads; copy one to hand it over.
class XmlChild {
 public:
  virtual ~XmlChild();
  XmlChild(const XmlChild&) = delete;
  XmlChild& operator=(const XmlChild&) = delete;

  [[nodiscard]] bool IsText() const { return is_text_; }
  [[nodiscard]] XmlElement* AsElement();
  [[nodiscard]] const XmlElement* AsElement() const;
  [[nodiscard]] XmlText* AsText();
  [[nodiscard]] const XmlText* AsText() const;

  [[nodiscard]] XmlChild* NextChild() { return next_.get(); }
  [[nodiscard]] const XmlChild* NextChild() const { return next_.get(); }
  [[nodiscard]] XmlElement* Parent() { return parent_; }
  [[nodiscard]] const XmlElement* Parent() const { return parent_; }

 protected:
  explicit XmlChild(bool is_text) : is_text_(is_text) {}

 private:
  friend class XmlElement;
  std::unique_ptr<XmlChild> next_;
  XmlElement* parent_ = nullptr;
  bool is_text_;
};

class XmlText final : public XmlChild {
 public:
  explicit XmlText(std::string_view text) : XmlChild(/*is_text=*/true), text_(text) {}

  [[nodiscard]] const std::string& Text() const { return text_; }
  void SetText(std::string_view text) { text_ = text; }
  void AddText(std::string_view text) { text_ += text; }

 private:
  std::string text_;
};

struct XmlAttr {
  QName name;
  std::string value;
};

// An XML element: a qualified name, attributes in the order they were set, and children.
// Str() writes it as a standalone document fragment with the namespace declarations it needs;
// ForStr() parses one (DOCTYPE declarations are refused).
class XmlElement final : public XmlChild {
 public:
  explicit XmlElement(const QName& name);
  XmlElement(const XmlElement& other);  // a deep copy, without the parent
  XmlElement& operator=(const XmlElement&) = delete;
  ~XmlElement() override;

  [[nodiscard]] const QName& Name() const { return name_; }
  void SetName(const QName& name) { name_ = name; }

  // Attributes. Attr() answers "" for a missing attribute.
  [[nodiscard]] const std::string& Attr(const QName& name) const;
  [[nodiscard]] bool HasAttr(const QName& name) const;
  void SetAttr(const QName& name, std::string_view value);
  void ClearAttr(const QName& name);
  [[nodiscard]] const std::vector<XmlAttr>& Attrs() const { return attrs_; }

  // Children, in document order.
  [[nodiscard]] XmlChild* FirstChild() { return first_child_.get(); }
  [[nodiscard]] const XmlChild* FirstChild() const { return first_child_.get(); }
  [[nodiscard]] XmlChild* LastChild() { return last_child_; }
  [[nodiscard]] const XmlChild* LastChild() const { return last_child_; }
  [[nodiscard]] XmlElement* FirstElement();
  [[nodiscard]] const XmlElement* FirstElement() const;
  [[nodiscard]] XmlElement* NextElement();  // the next sibling that is an element
  [[nodiscard]] const XmlElement* NextElement() const;
  [[nodiscard]] XmlElement* FirstNamed(const QName& name);
  [[nodiscard]] const XmlElement* FirstNamed(const QName& name) const;
  [[nodiscard]] XmlElement* NextNamed(const QName& name);  // the next sibling with this name
  [[nodiscard]] const XmlElement* NextNamed(const QName& name) const;
  [[nodiscard]] XmlElement* FirstWithNamespace(std::string_view ns);
  [[nodiscard]] const XmlElement* FirstWithNamespace(std::string_view ns) const;
  [[nodiscard]] XmlElement* NextWithNamespace(std::string_view ns);
  [[nodiscard]] const XmlElement* NextWithNamespace(std::string_view ns) const;
  [[nodiscard]] bool HasChildren() const { return first_child_ != nullptr; }

  // The text directly inside this element (its text children joined).
  [[nodiscard]] std::string BodyText() const;
  // The body text of the first child element with this name; "" when there is none.
  [[nodiscard]] std::string TextNamed(const QName& name) const;
  // Replaces all children with one text child (none for an empty text).
  void SetBodyText(std::string_view text);

  // Appends a child; answers it. Adjacent texts are merged into one text child.
  XmlElement* AddElement(std::unique_ptr<XmlElement> child);
  void AddText(std::string_view text);
  // Detaches a child of this element and hands it back.
  std::unique_ptr<XmlChild> RemoveChild(XmlChild* child);
  void ClearChildren();

  [[nodiscard]] std::string Str() const;
  // Parses one element with its children; null when the text is not well-formed XML.
  [[nodiscard]] static std::unique_ptr<XmlElement> ForStr(std::string_view text);

 private:
  friend class XmlElementBuilder;  // fills attributes that the parser already checked
  void AppendChild(std::unique_ptr<XmlChild> child);

  QName name_;
  std::vector<XmlAttr> attrs_;
  std::unique_ptr<XmlChild> first_child_;
  XmlChild* last_child_ = nullptr;
};

// Escapes text for use between tags (&, <, >) or, with `in_attribute`, inside a double-quoted
// attribute value (also ", tab, line feed and carriage return). Characters that XML 1.0 cannot
// carry at all (the C0 controls other than tab, line feed and carriage return) are left out.
void AppendXmlEscaped(std::string_view text, bool in_attribute, std::string* out);

// Namespace bindings that are already declared where an element is written: a stream writes
// its stanzas with "jabber:client" as the default namespace and "stream" bound.
struct XmlScope {
  std::string default_ns;
  std::vector<std::pair<std::string, std::string>> prefixes;  // (prefix, namespace)
};

// Appends the element to `out` as it would appear inside `scope`, declaring only the
// namespaces that the scope does not already bind.
void AppendXml(const XmlElement& element, const XmlScope& scope, std::string* out);

}  // namespace net
