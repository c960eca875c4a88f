#pragma once

// Status stories as the feed service sends them, parsed the way the client parses them.

#include "social/feed.h"

#include <cstdint>
#include <string>

namespace jwtalk::testing_feeds {

struct StatusStory {
  int64_t status_id = 0;  // "dID"
  int64_t author_id = 0;  // "from"/"id"
  std::string author;     // "from"/"name"
  std::string raw;        // "status"/"raw"
  std::string title;      // "status"/"title"
  int64_t root_id = 0;    // "status"/"re"/"id"; 0: not a forward
  int64_t root_author_id = 0;
  std::string root_author;  // "status"/"from"/...
  std::string root_raw;     // "status"/"re"/"raw"
  std::string root_title;   // "status"/"re"/"title"
  std::string web_title;    // "status"/"web"/"title"
  int stype = 502;
};

// The story's feed with its content parsed; texts are XML-escaped into the content, so they
// arrive as written.
[[nodiscard]] Feed MakeStatusFeed(const StatusStory& story);

}  // namespace jwtalk::testing_feeds
