#include "base/jwapi/secret_redaction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace jwapi {
namespace {

constexpr std::array<std::string_view, 9> kSecretNames = {
    "access_token", "client_secret", "oauth_token", "fb_exchange_token", "session_key",
    "password",     "sig",           "api_key",     "client_id"};

constexpr std::string_view kMask = "***";

// Whether a parameter name starts here, not inside a longer name ("old_password"); a
// percent-escape right before ("%3F", "%26" of an encoded address) ends what came before.
bool IsNameStart(const std::string& text, std::size_t at) {
  if (at == 0) {
    return true;
  }
  if (at >= 3 && text[at - 3] == '%' &&
      std::isxdigit(static_cast<unsigned char>(text[at - 2])) != 0 &&
      std::isxdigit(static_cast<unsigned char>(text[at - 1])) != 0) {
    return true;
  }
  const auto before = static_cast<unsigned char>(text[at - 1]);
  return std::isalnum(before) == 0 && before != '_';
}

std::size_t SkipBlanks(const std::string& text, std::size_t at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
    ++at;
  }
  return at;
}

// After blanks, each of `literals` in turn from `at`: the position behind the last.
std::optional<std::size_t> Expect(const std::string& text, std::size_t at,
                                  std::initializer_list<std::string_view> literals) {
  for (const std::string_view literal : literals) {
    at = SkipBlanks(text, at);
    if (text.compare(at, literal.size(), literal) != 0) {
      return std::nullopt;
    }
    at += literal.size();
  }
  return at;
}

// Replaces text[begin, end) by the mask; answers the position behind the mask.
std::size_t Mask(std::string& text, std::size_t begin, std::size_t end) {
  text.replace(begin, end - begin, kMask);
  return begin + kMask.size();
}

// Masks each value that follows `marker` up to the first of `ends` (or the end of the text).
void MaskAfter(std::string& text, const std::string& marker, std::string_view ends) {
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + 1)) {
    if (!IsNameStart(text, at)) {
      continue;
    }
    const std::size_t begin = at + marker.size();
    const std::size_t end = std::min(text.find_first_of(ends, begin), text.size());
    at = Mask(text, begin, end) - 1;
  }
}

// Masks the JSON value at `at` (after blanks): a string's content, or a bare value (a number)
// up to the next delimiter.
void MaskJsonValue(std::string& text, std::size_t at) {
  at = SkipBlanks(text, at);
  if (at < text.size() && text[at] == '"') {
    std::size_t end = at + 1;
    while (end < text.size() && text[end] != '"') {
      end += text[end] == '\\' ? 2 : 1;
    }
    Mask(text, at + 1, std::min(end, text.size()));
    return;
  }
  const std::size_t end = std::min(text.find_first_of(",}] \t\r\n", at), text.size());
  if (end > at) {
    Mask(text, at, end);
  }
}

// "name": value, and the REST echo {"key": "name", "value": value}.
void MaskJson(std::string& text, std::string_view name) {
  const std::string quoted = "\"" + std::string(name) + "\"";
  for (std::size_t at = text.find(quoted); at != std::string::npos;
       at = text.find(quoted, at + 1)) {
    if (const auto value = Expect(text, at + quoted.size(), {":"})) {
      MaskJsonValue(text, *value);
    }
  }
  for (std::size_t at = text.find("\"key\""); at != std::string::npos;
       at = text.find("\"key\"", at + 1)) {
    if (const auto value = Expect(text, at, {"\"key\"", ":", quoted, ",", "\"value\"", ":"})) {
      MaskJsonValue(text, *value);
    }
  }
}

// <name>value</name>, and the REST echo <key>name</key><value>value</value>.
void MaskXml(std::string& text, std::string_view name) {
  const std::string open = "<" + std::string(name) + ">";
  const std::string close = "</" + std::string(name) + ">";
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    // A text cut short (a log line's limit) is masked to its end.
    const std::size_t begin = at + open.size();
    at = Mask(text, begin, std::min(text.find(close, begin), text.size()));
  }
  const std::string key = "<key>" + std::string(name) + "</key>";
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    if (const auto begin = Expect(text, at + key.size(), {"<value>"})) {
      Mask(text, *begin, std::min(text.find("</value>", *begin), text.size()));
    }
  }
}

}  // namespace

std::string RedactSecrets(const std::string& text) {
  std::string out = text;
  for (const std::string_view name : kSecretNames) {
    MaskAfter(out, std::string(name) + "=", "&# \r\n\"<");
    // The same parameter inside an encoded address (a redirect's target, a "next" page).
    for (const char* equals : {"%3D", "%3d"}) {
      MaskAfter(out, std::string(name) + equals, "&#% \r\n\"<");
    }
    MaskXml(out, name);
    MaskJson(out, name);
  }
  return out;
}

}  // namespace jwapi
