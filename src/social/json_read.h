#pragma once

// The value conversions that the readers of the service's JSON replies rely on. They are
// stricter and looser in other places than the JSON library's own as* calls, so every reader
// goes through these. A refused conversion throws Json::LogicError, which the caller that
// reads a whole row catches (one bad post is dropped, not the page).

#include <cstdint>
#include <string>

namespace Json {
class Value;
}  // namespace Json

namespace kerv {

// null: "", text: itself, boolean: "true"/"false"; numbers, arrays and objects are refused.
[[nodiscard]] std::string JsonText(const Json::Value& value);

// Signed 32-bit: null 0, boolean 0/1, integers in range, reals truncated toward zero; text,
// arrays, objects and out-of-range numbers are refused.
[[nodiscard]] int32_t JsonInt(const Json::Value& value);

// As JsonInt for the unsigned 32-bit range; a negative value is refused too.
[[nodiscard]] uint32_t JsonUInt(const Json::Value& value);

// null false; numbers: not zero; text, arrays, objects: not empty. Never refused.
[[nodiscard]] bool JsonFlag(const Json::Value& value);

// A 64-bit id: null 0, boolean 0/1, integers exactly, reals truncated toward zero; text, arrays
// and objects are refused.
[[nodiscard]] int64_t JsonId(const Json::Value& value);

// An id that the service sends either as a number or as text: a number goes to `id`, text to
// `id_text` (and `id` stays 0); any other kind leaves both untouched.
void JsonIdOrText(const Json::Value& value, int64_t& id, std::string& id_text);

// A number written as decimal text (at most 16 significant digits for reals, no exponent for
// integers); converted like JsonId first, so text is refused.
[[nodiscard]] std::string JsonNumberText(const Json::Value& value);

// A whole text read as a signed 64-bit decimal number; anything else throws Json::LogicError.
[[nodiscard]] int64_t ParseDecimalId(const std::string& text);

}  // namespace kerv
