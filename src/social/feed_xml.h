#pragma once

// Reading and printing the XML of feed items. Feed elements are matched by local name alone:
// items from the feed service and items written by our story templates share the reading
// rules, whatever namespace text a template carries.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace net {
class XmlElement;
}  // namespace net

namespace jwtalk {

// The feed namespace (the service's namespace prefix + "/xfeed"), printed with the prefix
// "xfe" in stored content and written into the story templates' content: the one place that
// knows where the namespace comes from.
[[nodiscard]] const std::string& FeedNamespace();
inline constexpr std::string_view kFeedPrefix = "xfe";

// A container element: the first child of that name; null when there is none.
[[nodiscard]] const net::XmlElement* FirstChildNamed(const net::XmlElement& parent,
                                                     std::string_view local);
// A value element: the last child of that name; null when there is none.
[[nodiscard]] const net::XmlElement* LastChildNamed(const net::XmlElement& parent,
                                                    std::string_view local);
// The text of an element that holds a single text child; "" otherwise (also for null).
[[nodiscard]] std::string ValueText(const net::XmlElement* element);
// The value text of the last child of that name.
[[nodiscard]] std::string ChildValue(const net::XmlElement& parent, std::string_view local);

// Whole signed decimal numbers; nullopt when the text does not read completely as one.
[[nodiscard]] std::optional<int64_t> ReadInt64(std::string_view text);
[[nodiscard]] std::optional<int32_t> ReadInt32(std::string_view text);

// The element as stored feed content: elements of the feed namespace carry the prefix "xfe",
// declared on the outermost one; attributes of other namespaces keep a prefix of their own
// ("a1", "a2", ...), declared on the element that carries them.
[[nodiscard]] std::string FeedXmlText(const net::XmlElement& element);

// Parses content text; null when it is not well-formed.
[[nodiscard]] std::unique_ptr<net::XmlElement> ParseFeedXml(const std::string& text);

}  // namespace jwtalk
