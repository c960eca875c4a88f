#pragma once

#include <string>
#include <vector>

namespace jwtalk {

// One application of the application centre's list, as its page shows it.
struct AppListItem {
  std::string name;
  std::string link;  // the application's page: https, the web host, "/appcenter/" and its number
  std::string icon;  // http or https; empty when the page gave none that is
};

// The applications of the application centre's list fragment, in page order. Each entry follows
// an "appsListItem" marker: its id ("id=" and a quoted "app" + digits ending the tag), its
// icon (the first `src="`) and its name (the text before the last "</a> 。 "). An entry that
// lacks one of them, or whose number is not decimal digits, is left out and logged; the others
// stay. `web_host` is the host (and port) of the application pages' links.
[[nodiscard]] std::vector<AppListItem> ParseAppList(const std::string& page,
                                                    const std::string& web_host);

}  // namespace jwtalk
