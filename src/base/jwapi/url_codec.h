#pragma once

#include <string>

namespace jwapi {

// Form encoding of the service's requests: ASCII letters, digits and - _ . ! ~ * ' ( ) stay,
// a space becomes "+", every other byte "%" and two upper-case hexadecimal digits.
[[nodiscard]] std::string UrlEncodeString(const std::string& text);

// The encoding of a token in a query: control characters, space, DEL and
// " ` # $ % & + , / : ; < = > ? @ [ \ ] ^ { | } become "%" and two lower-case hexadecimal
// digits; every other byte stays.
[[nodiscard]] std::string UrlEncodeQueryValue(const std::string& text);

}  // namespace jwapi
