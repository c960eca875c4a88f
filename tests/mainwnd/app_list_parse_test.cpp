// The application centre's list fragment: what each entry yields, and entries that lack a part.

#include "mainwnd/app_list_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

// Carries a port, which has to survive into the links.
constexpr const char* kHost = "apps.example:8443";

// One entry as the application centre writes it.
std::string Entry(const std::string& id, const std::string& icon, const std::string& name) {
  // The id stands both in the first link's address and in its id attribute. The three bytes after
  // the second link close the name; an entry without them counts as having no name end.
  return "<li class=\"appsListItem\"><a class=\"icon\" href=\"/appcenter/" + id + "\" id=\"" + id +
         "\"><img class=\"img\" src=\"" + icon + "\" alt=\"\"></a><a class=\"name\" href=\"/x\">" +
         name + "</a> \xE3\x80\x82 <span>about it</span></li>";
}

// A link is built from the host and the id without its first three characters. "app123456" gives
// 123456 and "xyz42" gives 42, so the prefix counts by its length and not by its letters. The
// entry's own href is not copied, while the icon address is taken as written, http or https.
TEST(AppListParse, EntriesGiveTheirApplicationsInPageOrder) {
  const std::string page = "<ul class=\"uiList\">" +
                           Entry("app123456", "https://cdn.example/a.png", "Photos") +
                           Entry("app7", "http://cdn.example/b.png", "\xE6\xB8\xB8\xE6\x88\x8F") +
                           Entry("xyz42", "https://cdn.example/c.png", "Notes") + "</ul>";
  const std::vector<AppListItem> items = ParseAppList(page, kHost);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].name, "Photos");
  EXPECT_EQ(items[0].link, "https://apps.example:8443/appcenter/123456");
  EXPECT_EQ(items[0].icon, "https://cdn.example/a.png");
  EXPECT_EQ(items[1].name, "\xE6\xB8\xB8\xE6\x88\x8F");
  EXPECT_EQ(items[1].link, "https://apps.example:8443/appcenter/7");
  EXPECT_EQ(items[1].icon, "http://cdn.example/b.png");
  EXPECT_EQ(items[2].name, "Notes");
  EXPECT_EQ(items[2].link, "https://apps.example:8443/appcenter/42");
  EXPECT_TRUE(ParseAppList("", kHost).empty());
  EXPECT_TRUE(ParseAppList("<ul class=\"uiList\"></ul>", kHost).empty());
}

TEST(AppListParse, AnEntryThatLacksAPartIsLeftOutAndTheOthersStay) {
  const std::string good = Entry("app1", "https://cdn.example/1.png", "Kept");
  struct Case {
    const char* what;
    std::string entry;
  };
  // The id cases guard the link, which is built from the id: "app" leaves no digits after the
  // prefix, and "app1/../../logout" would lead to another page of the host if it were not refused.
  const Case kCases[] = {
      {"no id",
       "<li class=\"appsListItem\"><a href=\"/x\"><img src=\"https://i/\"></a><a>N</a> "
       "\xE3\x80\x82 </li>"},
      {"an id without its quote",
       "<li class=\"appsListItem\"><a id=app5><img src=\"https://i/\">"
       "</a><a>N</a> \xE3\x80\x82 </li>"},
      {"no quote before the tag's end", "<li class=\"appsListItem\"><a id=\"app5 >"},
      {"no icon", "<li class=\"appsListItem\"><a id=\"app5\"></a><a>N</a> \xE3\x80\x82 </li>"},
      {"no icon end", "<li class=\"appsListItem\"><a id=\"app5\"><img src=\"https://i/"},
      {"no name end",
       "<li class=\"appsListItem\"><a id=\"app5\"><img src=\"https://i/\"></a>"
       "<a>N</a></li>"},
      {"an id that is too short", Entry("app", "https://i/", "N")},
      {"an id that is not digits", Entry("app12x", "https://i/", "N")},
      {"an id with a path in it", Entry("app1/../../logout", "https://i/", "N")},
      {"text at the very end", "appsListItem"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A good entry on either side shows that a broken one neither ends the parsing before it nor
    // puts its own data into a neighbour.
    const std::vector<AppListItem> items = ParseAppList(good + c.entry + good, kHost);
    ASSERT_GE(items.size(), 1u);
    EXPECT_EQ(items.front().name, "Kept");
    EXPECT_EQ(items.front().link, "https://apps.example:8443/appcenter/1");
    // The last good one survives unless the broken entry swallowed it (no end marker of its own).
    for (const AppListItem& item : items) {
      // The broken entries that have a name are called "N", so any of them that got through would
      // fail here.
      EXPECT_EQ(item.name, "Kept");
    }
  }
}

// Unlike an entry with no image at all, which is left out, an entry whose icon address is not http
// or https stays in the list with an empty icon. An empty address is treated in the same way.
TEST(AppListParse, AnIconThatIsNotAWebAddressIsDropped) {
  for (const char* icon :
       {"file:///etc/passwd", "javascript:alert(1)", "data:image/png;base64,AA", ""}) {
    SCOPED_TRACE(icon);
    const std::vector<AppListItem> items = ParseAppList(Entry("app9", icon, "Game"), kHost);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, "Game");
    EXPECT_TRUE(items[0].icon.empty());
  }
}

}  // namespace
}  // namespace jwtalk
