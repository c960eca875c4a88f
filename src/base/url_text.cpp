#include "base/url_text.h"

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
  return host.size() > suffix.size() &&
         host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string GetUrlQueryValue(const std::string& name, const std::string& text) {
  const std::string key = name + "=";
  const auto at = text.find(key);
  if (at == std::string::npos) {
    return {};
  }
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
