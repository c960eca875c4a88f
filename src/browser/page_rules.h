#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace browser {

// The parts of a URL as the page rules split it: the scheme before "://", the host up to the
// next "/", the path up to "?" (or "#"), the query from "?" and the fragment from "#", each
// with its mark. Without "://" every part is empty.
struct UrlParts {
  std::string scheme;
  std::string host;
  std::string path;
  std::string query;
  std::string fragment;
  friend bool operator==(const UrlParts&, const UrlParts&) = default;
};

[[nodiscard]] UrlParts SplitUrl(std::string_view url);

// What a page may do with a navigation (of any frame): web pages (http, https) and the
// browser's own empty pages (about:blank, about:srcdoc) load; a clicked mail link goes to the
// desktop's mail program; a file of `page_folder` itself (the program's own pages, such as a
// note it wrote) loads when the program, not a link, asked for it; every other scheme (a file,
// or one that some program on the desktop claimed) is refused.
enum class NavigationVerdict { kLoad, kDesktop, kRefuse };
[[nodiscard]] NavigationVerdict JudgeNavigation(std::string_view url, bool link_clicked,
                                                std::string_view page_folder = {});

// The page's icon: the last "shortcut icon" link found within three levels, else the last
// "icon" link at any depth, made absolute against the current URL when it has no scheme;
// without either, the current URL's scheme and host with "/favicon.ico".
[[nodiscard]] std::string FavIconUrl(const std::string& current_url,
                                     const std::vector<std::string>& shortcut_icon_hrefs,
                                     const std::vector<std::string>& icon_hrefs);

// The script that reads a completed page: its cookie text, the "gameurl" input's values
// within three levels and at any depth, the two kinds of icon links, and, unless the host
// keeps its hands off the scroll bars, the overflow styles set from the scroll bits. Its
// answer is a list: [cookie, [game values shallow], [game values deep], [shortcut icon
// hrefs], [icon hrefs]].
[[nodiscard]] std::string CompletedPageScript(bool touch_scroll_styles, unsigned scroll_flags,
                                              bool no_text_selection);

// The body's offsetWidth and offsetHeight as a list of two numbers (0, 0 without a body).
[[nodiscard]] std::string BodySizeScript();

// The overflow styles alone, for the Flash-size question.
[[nodiscard]] std::string ScrollStyleScript(unsigned scroll_flags);

}  // namespace browser
