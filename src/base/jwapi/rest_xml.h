#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace net {
class XmlElement;
}

namespace jwapi {

// The first element named `local_name` (any namespace) among the descendants of `root`, depth
// first: each child before the child's own children, children in document order. Null when
// there is none.
[[nodiscard]] const net::XmlElement* FindXmlElementDeep(const net::XmlElement& root,
                                                        std::string_view local_name);

// The element's text as a decimal 32-bit integer; false, with `value` untouched, when the text
// is not one (or does not fit).
bool ParseXmlBodyInt32(const net::XmlElement& element, int32_t& value);

// The error pair of a REST reply.
struct RestError {
  int32_t code = 0;
  std::string message;
};

// Reads the first "error_msg" (text) and the first "error_code" (a 32-bit integer) anywhere in
// the reply; true when either element was found.
bool ParseRestError(const net::XmlElement& reply, RestError& error);

}  // namespace jwapi
