#pragma once

#include <string>

namespace jwbase {

// True when `url` has "://" and its host (up to the next "/", a port included) equals
// `domain` or ends with "." + `domain`. Case-sensitive.
[[nodiscard]] bool UrlHostMatches(const std::string& url, const std::string& domain);

// True when `url` starts with "http://" or "https://" (scheme in any case) and names a host
// before its path, query or fragment (user information and port aside). A relative address
// ("photo/1.png", "/a.png", "//h/a.png") or one of another scheme names no server to ask.
[[nodiscard]] bool IsWebAddressWithHost(const std::string& url);

// The value after the first "name=" in `text`, up to the next "&"; empty when absent.
[[nodiscard]] std::string GetUrlQueryValue(const std::string& name, const std::string& text);

// The file name of `url`: between the last "/" before its last "?" (or the end) and that "?";
// empty when no "/" comes before it.
[[nodiscard]] std::string FileNameFromUrl(const std::string& url);

// Percent-encodes everything but letters, digits and "-._~".
[[nodiscard]] std::string UrlEncode(const std::string& text);

}  // namespace jwbase
