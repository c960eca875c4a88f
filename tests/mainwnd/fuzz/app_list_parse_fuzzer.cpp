// Scrapes arbitrary text as an application list: no entry may reach past the text, and every
// application kept has a link of the host's application centre ending in a number.

#include "mainwnd/app_list_parse.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string page(reinterpret_cast<const char*>(data), size);
  const std::string prefix = "https://h/appcenter/";
  for (const jwtalk::AppListItem& item : jwtalk::ParseAppList(page, "h")) {
    if (item.link.compare(0, prefix.size(), prefix) != 0 || item.link.size() == prefix.size() ||
        item.link.find_first_not_of("0123456789", prefix.size()) != std::string::npos) {
      std::abort();
    }
    if (!item.icon.empty() && item.icon.compare(0, 7, "http://") != 0 &&
        item.icon.compare(0, 8, "https://") != 0) {
      std::abort();
    }
  }
  return 0;
}
