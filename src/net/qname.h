#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace net {

// A qualified XML name: namespace text and local name. Names compare by both together, so
// "x" of one namespace never matches "x" of another. Attributes without a namespace have an
// empty one. Immutable once built; constants of this type may be read from any thread.
class QName {
 public:
  QName() = default;
  QName(std::string_view ns, std::string_view local) : ns_(ns), local_(local) {}

  [[nodiscard]] const std::string& Namespace() const { return ns_; }
  [[nodiscard]] const std::string& LocalPart() const { return local_; }
  // "namespace:local", or the local name alone when there is no namespace (for logs).
  [[nodiscard]] std::string Merged() const { return ns_.empty() ? local_ : ns_ + ":" + local_; }
  [[nodiscard]] bool IsEmpty() const { return ns_.empty() && local_.empty(); }

  friend bool operator==(const QName& a, const QName& b) = default;
  friend std::strong_ordering operator<=>(const QName& a, const QName& b) {
    if (auto c = a.local_.compare(b.local_); c != 0) {
      return c <=> 0;
    }
    return a.ns_.compare(b.ns_) <=> 0;
  }

 private:
  std::string ns_;
  std::string local_;
};

// Namespaces that the XML layer itself knows.
inline constexpr std::string_view kNsXml = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view kNsStream = "http://etherx.jabber.org/streams";

}  // namespace net
