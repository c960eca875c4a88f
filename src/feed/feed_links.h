#pragma once

// The links of story text: the client's own "jw://" links, profile links and the pages the
// story names, and how a clicked web link is opened. Pure functions apart from OpenStoryLink.

#include <cstdint>
#include <optional>
#include <string>

namespace contacts {
class ContactsClient;
}  // namespace contacts

namespace jwtalk {

class Feed;

// "jw://" + command + "/" + argument.
struct AppLink {
  std::string command;
  std::string argument;
};
[[nodiscard]] std::optional<AppLink> ParseAppLink(const std::string& link);

// The person a "replytofeed" argument ("uid|name") addresses; nothing unless the id is a
// positive decimal number (user ids take 64 bits).
struct ReplyTarget {
  int64_t uid = 0;
  std::string name;
};
[[nodiscard]] std::optional<ReplyTarget> ParseReplyToFeed(const std::string& argument);

// A link to the web site's host followed directly by "/-" loses that first "-".
[[nodiscard]] std::string WithoutProfileDash(const std::string& link);

// The user id after "profile.do?id=" (else after "getuser.do?id="). Web pages name users by
// the positive id; the chat and the stories by the negated one.
[[nodiscard]] std::optional<int64_t> ProfileDoId(const std::string& link);
// The user of a profile page on the service's web host ("/profile.php?id=" and a whole
// decimal number); nothing for any other address.
[[nodiscard]] std::optional<int64_t> ProfilePhpId(const std::string& link);

// Whether a clicked content link is one of the story's own pages (its link, share link, media,
// picture or album link, as its kind has them).
[[nodiscard]] bool MatchesStoryLink(const Feed& feed, const std::string& link);

// Whether the address lies on the service's own web site (web_root's host, the social web
// domain or one of its sub-domains).
[[nodiscard]] bool IsServiceAddress(const std::string& url);

// Opens a web link of a story: pages of the service through the client (which signs the user
// in with the session ticket), any other http or https address as written; nothing else.
void OpenStoryLink(contacts::ContactsClient& client, const std::string& url);

}  // namespace jwtalk
