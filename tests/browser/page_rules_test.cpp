/*
 * Runs tables of inputs through the rules for splitting a URL, choosing a page's icon and judging
 * a navigation. Each row's URL or name goes into the trace, so a failed EXPECT tells its row and
 * the later rows still run. The last two tests share JudgeNavigation: the first gives it no page
 * folder, the second does, and that lets some file URLs load.
 */
#include "browser/page_rules.h"

#include <gtest/gtest.h>

namespace {

using browser::UrlParts;

TEST(PageRules, SplitsAUrlIntoItsParts) {
  struct Case {
    const char* url;
    UrlParts parts;
  };
  // Separators stay with their parts, and a port stays with the host. In the second row the path
  // runs up to the "?" and so takes in "#f", while the fragment runs from the "#" to the end;
  // joined again, those parts would not give the URL back.
  const Case kCases[] = {
      {"http://h/a/b?q=1#f", {"http", "h", "/a/b", "?q=1", "#f"}},
      // A "?" anywhere ends the path, also one inside the fragment.
      {"https://h:8080/p#f?x", {"https", "h:8080", "/p#f", "?x", "#f?x"}},
      {"http://h", {"http", "h", "", "", ""}},
      {"http://h/", {"http", "h", "/", "", ""}},
      {"/img/fav.ico", {}},
      {"", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(browser::SplitUrl(c.url), c.parts);
  }
}

TEST(PageRules, ChoosesTheIconOfThePage) {
  struct Case {
    const char* name;
    const char* current;
    std::vector<std::string> shortcut;
    std::vector<std::string> icons;
    const char* icon;
  };
  const Case kCases[] = {
      {"a relative shortcut icon", "http://h/page?x", {"/img/fav.ico"}, {}, "http://h/img/fav.ico"},
      {"the last one wins", "http://h/", {"/a.ico", "/b.ico"}, {}, "http://h/b.ico"},
      {"an absolute one stays", "http://h/", {"http://cdn/i.ico"}, {}, "http://cdn/i.ico"},
      {"shortcut icon before icon", "http://h/", {"/s.ico"}, {"/i.ico"}, "http://h/s.ico"},
      {"icon when no shortcut icon", "http://h/", {}, {"/i.ico"}, "http://h/i.ico"},
      {"none: the site's favicon", "http://h:81/a/b", {}, {}, "http://h:81/favicon.ico"},
      {"no current URL", "", {"/a.ico"}, {}, "/a.ico"},
      {"nothing at all", "", {}, {}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(browser::FavIconUrl(c.current, c.shortcut, c.icons), c.icon);
  }
}

TEST(PageRules, OnlyWebPagesLoadAndOnlyAClickedMailLinkGoesToTheDesktop) {
  using browser::NavigationVerdict;
  struct Case {
    const char* url;
    bool clicked;
    NavigationVerdict verdict;
  };
  // The scheme counts as a whole and in either case: "HTTPS" loads, "httpx" does not. A click does
  // not help about:config.
  const Case cases[] = {
      {"http://h/a", false, NavigationVerdict::kLoad},
      {"HTTPS://h/a", true, NavigationVerdict::kLoad},
      {"about:blank", false, NavigationVerdict::kLoad},
      {"about:srcdoc", false, NavigationVerdict::kLoad},
      {"about:blank#top", false, NavigationVerdict::kLoad},
      {"about:config", true, NavigationVerdict::kRefuse},
      {"mailto:ann@example.org", true, NavigationVerdict::kDesktop},
      {"mailto:ann@example.org", false, NavigationVerdict::kRefuse},  // a script's, not a click
      {"zarnprobe:x", true, NavigationVerdict::kRefuse},
      {"file:///etc/passwd", true, NavigationVerdict::kRefuse},
      {"javascript:alert(1)", true, NavigationVerdict::kRefuse},
      {"data:text/html,<b>x</b>", false, NavigationVerdict::kRefuse},
      {"httpx://h/", true, NavigationVerdict::kRefuse},
      {"no scheme", true, NavigationVerdict::kRefuse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(browser::JudgeNavigation(c.url, c.clicked), c.verdict);
  }
}

TEST(PageRules, OnlyTheProgramOpensAFileOfItsOwnPageFolder) {
  using browser::NavigationVerdict;
  // No slash at the end: a bare prefix comparison would also let in the "notesX" row.
  constexpr char kFolder[] = "/run/user/7/Zarn-ab12/notes";
  struct Case {
    const char* url;
    bool clicked;
    NavigationVerdict verdict;
  };
  // The first two rows differ in the click alone. A file must lie directly in the folder, so
  // "sub/x.tmp" is refused; "%2E%2E" is ".." once decoded, and a URL that names a host is refused
  // though its path fits.
  const Case cases[] = {
      {"file:///run/user/7/Zarn-ab12/notes/0123ABCD.tmp", false, NavigationVerdict::kLoad},
      {"file:///run/user/7/Zarn-ab12/notes/0123ABCD.tmp", true, NavigationVerdict::kRefuse},
      {"file:///run/user/7/Zarn-ab12/notes/sub/x.tmp", false, NavigationVerdict::kRefuse},
      {"file:///run/user/7/Zarn-ab12/notes/../x.tmp", false, NavigationVerdict::kRefuse},
      {"file:///run/user/7/Zarn-ab12/notes/%2E%2E/x", false, NavigationVerdict::kRefuse},
      {"file:///run/user/7/Zarn-ab12/notes/", false, NavigationVerdict::kRefuse},
      {"file:///run/user/7/Zarn-ab12/notesX/a.tmp", false, NavigationVerdict::kRefuse},
      {"file:///etc/passwd", false, NavigationVerdict::kRefuse},
      {"file://host/run/user/7/Zarn-ab12/notes/a.tmp", false, NavigationVerdict::kRefuse},
      {"http://h/a", false, NavigationVerdict::kLoad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(browser::JudgeNavigation(c.url, c.clicked, kFolder), c.verdict);
  }
  // Without a folder no file loads.
  EXPECT_EQ(browser::JudgeNavigation("file:///run/user/7/Zarn-ab12/notes/a.tmp", false, ""),
            NavigationVerdict::kRefuse);
}

}  // namespace
