#pragma once

#include <cstdint>
#include <string>

namespace jwtalk {

class Feed;

// The text a forward of a status story starts with: "Transfer from" (translated) and the
// friend's name, then, when the friend's status was itself a forward, ":" and the words the
// friend wrote in front of the quoted chain. Empty for a story that is not a status.
[[nodiscard]] std::string MakeForwardText(const Feed& feed);

// How often `part` occurs in `text`; each search starts one character after the last find, so
// overlapping occurrences count. An empty part counts nothing.
[[nodiscard]] int CountSubstring(const std::string& text, const std::string& part);

// Who wrote the status a forward shows, and what it says: the root of a forwarded chain, else
// the friend's own status.
struct QuotedStatus {
  int64_t author_id = 0;
  std::string author_name;
  std::string text;  // its markup as the service sends it, with "&lt;" and "&amp;" undone
};
[[nodiscard]] QuotedStatus QuoteOfStatus(const Feed& feed);

// The quoted status as the forward window's rich view shows it: the author's name in bold,
// linked to the author's profile page, then ":" and the status text. The name is escaped; the
// text keeps its markup, which the view renders only within its own HTML subset.
[[nodiscard]] std::string MakeForwardQuoteHtml(const QuotedStatus& quote);

// The user's profile page on the service's web site, the prefix and the id; the author link of
// a quoted status points there.
[[nodiscard]] std::string ProfilePagePrefix();
[[nodiscard]] std::string ProfilePageAddress(int64_t user_id);

}  // namespace jwtalk
