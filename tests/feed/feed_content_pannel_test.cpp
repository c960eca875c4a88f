// The video panel's page address from the story, and the panel without one.
#include "feed/feed_video_pannel.h"
#include "social/feed.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace feed_video_test {
namespace {

using jwtalk::Feed;

// The address goes into the XML unescaped, so a caller has to write & as &amp;.
std::string VideoContent(const std::string& page) {
  return "<f><share><id>1</id><video><title>clip</title><displayurl>" + page +
         "</displayurl></video></share></f>";
}

// An address counts only with an http or https scheme, a host, and the full path share, video,
// displayurl. Two cases break just the path: one has url instead of displayurl, the other lacks
// the share element. Text that is not XML gives no address rather than an error.
TEST(VideoPageUrl, TakesOnlyWebPagesFromTheShareVideoDisplayUrlChain) {
  struct Case {
    std::string content;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {VideoContent("http://v.example/p/1"), "http://v.example/p/1"},
      {VideoContent("https://v.example/p?id=2&amp;t=3"), "https://v.example/p?id=2&t=3"},
      {VideoContent("javascript:alert(1)"), std::nullopt},
      {VideoContent("file:///etc/passwd"), std::nullopt},
      {VideoContent("jw://refresh"), std::nullopt},
      {VideoContent("http:///no-host"), std::nullopt},
      {"<f><share><video><url>http://v.example/</url></video></share></f>", std::nullopt},
      {"<f><video><displayurl>http://v.example/</displayurl></video></f>", std::nullopt},
      {"not xml", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Feed feed;
    feed.content = c.content;
    EXPECT_EQ(jwtalk::VideoPageUrl(feed), c.url);
  }
}

TEST(FeedVideoPannel, WithoutAVideoPageItShowsOnlyItsLinksOverAnEmptyArea) {
  jwtalk::FeedVideoPannel panel;
  Feed feed;
  // An ftp address is present but is no web page, so the panel is left without one.
  feed.content = VideoContent("ftp://v.example/clip");
  panel.SetFeed(feed, nullptr);
  // The state is kPlaying even though there is no player, so it must not be read as proof that one
  // exists.
  EXPECT_EQ(panel.state(), jwtalk::FeedVideoPannel::kPlaying);
  EXPECT_EQ(panel.player(), nullptr);
  EXPECT_EQ(panel.GetStdSize(), QSize(756, 626));
  EXPECT_TRUE(panel.error_text().isHidden());
  // Asking for a player directly is refused as well, and that is reported by the return value.
  EXPECT_FALSE(panel.CreatePlayer());
  // Outside a window that can stay on top, the top link changes nothing.
  panel.ToggleStayOnTop();
  EXPECT_FALSE(panel.stay_on_top());
}

}  // namespace
}  // namespace feed_video_test
