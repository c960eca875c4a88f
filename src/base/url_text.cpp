/*
 * Takes web addresses apart by plain text search and percent-encodes text. The functions share no
 * state and decode nothing: what they return is the text as it stands in the address.
 */
#include "base/url_text.h"

#include "base/ascii_text.h"

#include <string_view>

namespace jwbase {

bool UrlHostMatches(const std::string& url, const std::string& domain) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) {
    return false;
  }
  const auto host_begin = scheme_end + 3;
  const auto host_end = url.find('/', host_begin);
  const std::string host = url.substr(
      host_begin, host_end == std::string::npos ? std::string::npos : host_end - host_begin);
  if (host == domain) {
    return true;
  }
  const std::string suffix = "." + domain;
  // The length test comes first because the subtraction is unsigned and would wrap for a host
  // shorter than the suffix.
  return host.size() > suffix.size() &&
         host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsWebAddressWithHost(const std::string& url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) {
    return false;
  }
  const std::string scheme = LowerAscii(url.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") {
    return false;
  }
  const auto authority_begin = scheme_end + 3;
  const auto authority_end = url.find_first_of("/?#", authority_begin);
  std::string_view authority(url);
  authority = authority.substr(authority_begin, authority_end == std::string::npos
                                                    ? std::string_view::npos
                                                    : authority_end - authority_begin);
  // User information ends at the last "@": "user:pw@h:80" becomes "h:80", and "user@" becomes
  // empty, which counts as no host.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  // Empty before the port's ":" (a bracketed IPv6 address starts with "["): no host.
  return !authority.empty() && authority.front() != ':';
}

std::string GetUrlQueryValue(const std::string& name, const std::string& text) {
  const std::string key = name + "=";
  const auto at = text.find(key);
  if (at == std::string::npos) {
    return {};
  }
  // With name "b" and text "a=1&b=2" the key is found at 4, the value begins at 6 and the result
  // is "2". A key at the very end gives an empty value, which looks the same as an absent one.
  const auto begin = at + key.size();
  const auto end = text.find('&', begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string FileNameFromUrl(const std::string& url) {
  // The name ends at the last "?" and begins after the last "/" before it; without a "/" there
  // is no name.
  const auto query = url.rfind('?');
  const auto slash = url.rfind('/', query == std::string::npos ? std::string::npos : query);
  if (slash == std::string::npos) {
    return {};
  }
  const auto begin = slash + 1;
  return url.substr(begin, query == std::string::npos ? std::string::npos : query - begin);
}

std::string UrlEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are read as unsigned so that c >> 4 stays within 0 to 15 for bytes above 127: 0xE9
  // gives 14 and 9, written "%E9". A "%" is encoded too, so encoding twice changes the text.
  for (const unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace jwbase
