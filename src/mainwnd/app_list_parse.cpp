/*
 * Cuts an HTML fragment into entries at a marker and reads an id, an icon address and a name from
 * each. ParseAppList hands ParseEntry the text up to the next marker, and ParseEntry consumes it
 * from the front, so the three parts must come in that order. A missing part ends that entry
 * alone, with the reason passed back for the log. The views point into the page; the results are
 * copied out of it.
 */
#include "mainwnd/app_list_parse.h"

#include "net/logging.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace jwtalk {

namespace {

constexpr std::string_view kItemMarker = "appsListItem";
constexpr std::string_view kIdMarker = "id=";
constexpr std::string_view kIconMarker = "src=\"";
// "</a>", a blank, the ideographic full stop and a blank.
constexpr std::string_view kNameEnd = "</a> \xE3\x80\x82 ";
// The id is the application's number behind a three-letter prefix ("app").
constexpr std::size_t kIdPrefix = 3;

[[nodiscard]] bool IsDecimal(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

[[nodiscard]] bool IsWebAddress(std::string_view text) {
  return text.starts_with("http://") || text.starts_with("https://");
}

// One entry's application, or why it has none.
[[nodiscard]] std::optional<AppListItem> ParseEntry(std::string_view entry,
                                                    const std::string& web_host,
                                                    const char*& fault) {
  const std::size_t id_at = entry.find(kIdMarker);
  // A failed find stays npos here; adding the marker's length to it would wrap round to a small
  // offset.
  const std::size_t quote_at = id_at == std::string_view::npos ? id_at : id_at + kIdMarker.size();
  if (quote_at == std::string_view::npos || quote_at >= entry.size() ||
      (entry[quote_at] != '"' && entry[quote_at] != '\'')) {
    fault = "no quoted id";
    return std::nullopt;
  }
  const char quote = entry[quote_at];
  // The braces build a two-character string: the opening quote's own kind, followed at once by
  // '>', ends the id.
  const std::size_t id_end = entry.find(std::string{quote, '>'}, quote_at + 1);
  if (id_end == std::string_view::npos) {
    fault = "no end of the id's tag";
    return std::nullopt;
  }
  const std::string_view id = entry.substr(quote_at + 1, id_end - quote_at - 1);
  // The prefix is skipped without being compared: "app12" gives 12, while "app" alone is too
  // short.
  if (id.size() <= kIdPrefix || !IsDecimal(id.substr(kIdPrefix))) {
    fault = "an id that is not a prefix and a number";
    return std::nullopt;
  }
  entry.remove_prefix(id_end + 2);

  const std::size_t icon_at = entry.find(kIconMarker);
  if (icon_at == std::string_view::npos) {
    fault = "no icon";
    return std::nullopt;
  }
  entry.remove_prefix(icon_at + kIconMarker.size());
  const std::size_t icon_end = entry.find('"');
  if (icon_end == std::string_view::npos) {
    fault = "no end of the icon's address";
    return std::nullopt;
  }
  const std::string_view icon = entry.substr(0, icon_end);
  entry.remove_prefix(icon_end + 1);

  // Searched from the back, so an earlier end mark in the entry does not cut the name short.
  const std::size_t name_end = entry.rfind(kNameEnd);
  if (name_end == std::string_view::npos) {
    fault = "no end of the name";
    return std::nullopt;
  }
  std::string_view name = entry.substr(0, name_end);
  // Drops the tags in front of the name; without a '>' the whole text is the name.
  const std::size_t tag_end = name.rfind('>');
  if (tag_end != std::string_view::npos) {
    name.remove_prefix(tag_end + 1);
  }

  AppListItem item;
  item.name = std::string(name);
  item.link = "https://" + web_host + "/appcenter/" + std::string(id.substr(kIdPrefix));
  // Another kind of address costs the entry its icon, not its place in the list.
  if (IsWebAddress(icon)) {
    item.icon = std::string(icon);
  }
  return item;
}

}  // namespace

std::vector<AppListItem> ParseAppList(const std::string& page, const std::string& web_host) {
  std::vector<AppListItem> items;
  std::string_view rest = page;
  for (std::size_t at = rest.find(kItemMarker); at != std::string_view::npos;
       at = rest.find(kItemMarker)) {
    rest.remove_prefix(at + kItemMarker.size());
    // For the last entry find gives npos, and substr then takes the whole remainder.
    const std::string_view entry = rest.substr(0, rest.find(kItemMarker));
    const char* fault = "";
    if (std::optional<AppListItem> item = ParseEntry(entry, web_host, fault)) {
      items.push_back(std::move(*item));
    } else {
      net::LogLine(net::LogSeverity::kWarning)
          << "application list: an entry was left out (" << fault << ")";
    }
  }
  return items;
}

}  // namespace jwtalk
