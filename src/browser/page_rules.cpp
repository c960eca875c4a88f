/*
 * Decides on navigations and icon addresses by plain text work on URLs, and builds the JavaScript
 * that reads or styles a page. JudgeNavigation starts from the lower-cased scheme and refuses what
 * no branch accepts. SplitUrl serves FavIconUrl, whose two lists match the last two entries of the
 * CompletedPageScript answer. The functions keep no state and can be called in any order; the
 * scripts are only returned as text, and running them is up to the caller.
 */
#include "browser/page_rules.h"

#include "platform/browser_protocol.h"

#include <cctype>

namespace browser {
namespace {

// The element search of the page rules: nodes whose name equals `tag` without regard to case
// and whose `match` attribute equals `value` exactly give their `attr` value; depth counts
// the levels visited (-1: all), starting at the document element.
constexpr char kCollectFunction[] = R"JS(
function zarnCollect(tag, attr, match, value, depth) {
  const out = [];
  const ready = document.readyState;
  if ((ready !== 'interactive' && ready !== 'complete') || !document.documentElement) {
    return out;
  }
  const visit = (node, d) => {
    if (d === 0) return;
    if (tag === '' || (node.nodeName || '').toLowerCase() === tag.toLowerCase()) {
      const attrs = node.attributes;
      if (attrs) {
        const m = attrs.getNamedItem(match);
        const v = attrs.getNamedItem(attr);
        if (m && v && m.value === value) out.push(v.value);
      }
    }
    const kids = node.childNodes;
    if (!kids || kids.length === 0 || d === 1) return;
    for (const kid of kids) visit(kid, d === -1 ? -1 : d - 1);
  };
  visit(document.documentElement, depth);
  return out;
}
)JS";

// Each axis follows its own bit: with only kScrollHideHorizontal set, overflowX becomes 'hidden'
// and overflowY 'auto'.
std::string ScrollStatements(unsigned scroll_flags) {
  const bool hide_x = (scroll_flags & platform::kScrollHideHorizontal) != 0;
  const bool hide_y = (scroll_flags & platform::kScrollHideVertical) != 0;
  return std::string("if (document.documentElement && document.documentElement.style) {") +
         "document.documentElement.style.overflowX = '" + (hide_x ? "hidden" : "auto") + "';" +
         "document.documentElement.style.overflowY = '" + (hide_y ? "hidden" : "auto") + "';}";
}

// The scheme of an address, in lower case: the letters before its first ":" ("" without one).
std::string SchemeOf(std::string_view url) {
  const size_t colon = url.find(':');
  std::string scheme(url.substr(0, colon == std::string_view::npos ? 0 : colon));
  for (char& c : scheme) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return scheme;
}

// A "file://" address of a file right in `folder` (an absolute path without a trailing "/"),
// written plainly: no escapes, dot segments, query or fragment that could point elsewhere.
bool IsPageOfFolder(std::string_view url, std::string_view folder) {
  constexpr std::string_view kPrefix = "file://";
  if (folder.empty() || folder.front() != '/' || url.substr(0, kPrefix.size()) != kPrefix) {
    return false;
  }
  const std::string_view path = url.substr(kPrefix.size());
  // The folder is compared as text, so a path that could be read differently is refused. The "/."
  // test catches "/../" and also turns away names with a leading dot.
  if (path.find_first_of("%?#\\") != std::string_view::npos ||
      path.find("/.") != std::string_view::npos) {
    return false;
  }
  const size_t slash = path.rfind('/');
  return slash != std::string_view::npos && slash + 1 < path.size() &&
         path.substr(0, slash) == folder;
}

}  // namespace

NavigationVerdict JudgeNavigation(std::string_view url, bool link_clicked,
                                  std::string_view page_folder) {
  const std::string scheme = SchemeOf(url);
  if (scheme == "file") {
    // The default empty page_folder makes IsPageOfFolder false, so every file address is refused
    // then.
    return !link_clicked && IsPageOfFolder(url, page_folder) ? NavigationVerdict::kLoad
                                                             : NavigationVerdict::kRefuse;
  }
  if (scheme == "http" || scheme == "https") {
    return NavigationVerdict::kLoad;
  }
  if (scheme == "about") {
    // Cuts off the query and fragment: in "about:blank#x" the mark is at 11 and the page starts at
    // 6, which leaves the 5 letters "blank". Without a mark the count is npos less 6, still so
    // large that substr runs to the end.
    const std::string_view page =
        url.substr(scheme.size() + 1, url.find_first_of("?#") - (scheme.size() + 1));
    return page == "blank" || page == "srcdoc" ? NavigationVerdict::kLoad
                                               : NavigationVerdict::kRefuse;
  }
  if (scheme == "mailto" && link_clicked) {
    return NavigationVerdict::kDesktop;
  }
  return NavigationVerdict::kRefuse;
}

UrlParts SplitUrl(std::string_view url) {
  UrlParts parts;
  const size_t mark = url.find("://");
  if (mark == std::string_view::npos) {
    return parts;
  }
  parts.scheme.assign(url.substr(0, mark));
  const std::string_view rest = url.substr(mark + 3);
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) {
    parts.host.assign(rest);
    return parts;
  }
  parts.host.assign(rest.substr(0, slash));
  const std::string_view tail = rest.substr(slash);
  const size_t question = tail.find('?');
  const size_t hash = tail.find('#');
  const size_t path_end = question != std::string_view::npos ? question
                          : hash != std::string_view::npos   ? hash
                                                             : tail.size();
  parts.path.assign(tail.substr(0, path_end));
  if (question != std::string_view::npos) {
    const size_t query_end = hash != std::string_view::npos && hash > question ? hash : tail.size();
    parts.query.assign(tail.substr(question, query_end - question));
  }
  if (hash != std::string_view::npos) {
    parts.fragment.assign(tail.substr(hash));
  }
  return parts;
}

std::string FavIconUrl(const std::string& current_url,
                       const std::vector<std::string>& shortcut_icon_hrefs,
                       const std::vector<std::string>& icon_hrefs) {
  const std::vector<std::string>& found =
      shortcut_icon_hrefs.empty() ? icon_hrefs : shortcut_icon_hrefs;
  const UrlParts current = SplitUrl(current_url);
  if (!found.empty()) {
    const std::string& last = found.back();
    if (SplitUrl(last).scheme.empty() && !current_url.empty()) {
      return current.scheme + "://" + current.host + last;
    }
    return last;
  }
  if (current_url.empty()) {
    return {};
  }
  return current.scheme + "://" + current.host + "/favicon.ico";
}

std::string CompletedPageScript(bool touch_scroll_styles, unsigned scroll_flags,
                                bool no_text_selection) {
  std::string script = std::string("(() => {") + kCollectFunction;
  script += "const cookie = document.readyState === 'complete' ? document.cookie : '';";
  // Depth 3 visits the document element, its children and their children, so an input directly
  // under the body is found but one inside a form there is not.
  script += "const gameShallow = zarnCollect('input', 'value', 'id', 'gameurl', 3);";
  // The whole tree is searched only when the shallow search found nothing; otherwise gameDeep is
  // empty in the answer. The two icon lists work the same way.
  script +=
      "const gameDeep = gameShallow.length ? [] : zarnCollect('input', 'value', 'id', "
      "'gameurl', -1);";
  if (touch_scroll_styles) {
    script += ScrollStatements(scroll_flags);
  }
  if (no_text_selection) {
    script += "if (document.documentElement) document.documentElement.style.userSelect = 'none';";
  }
  script += "const shortcut = zarnCollect('link', 'href', 'rel', 'shortcut icon', 3);";
  script += "const icons = shortcut.length ? [] : zarnCollect('link', 'href', 'rel', 'icon', -1);";
  // The entries carry no names, so whoever reads the answer relies on this order.
  script += "return [cookie, gameShallow, gameDeep, shortcut, icons];})()";
  return script;
}

std::string BodySizeScript() {
  return "(() => { const b = document.body; return b ? [b.offsetWidth, b.offsetHeight] : [0, 0]; "
         "})()";
}

std::string ScrollStyleScript(unsigned scroll_flags) {
  return "(() => {" + ScrollStatements(scroll_flags) + "})()";
}

}  // namespace browser
