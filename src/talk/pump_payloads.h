#pragma once

#include <cstdint>
#include <string>

namespace jwtalk {

// The records the talk pump carries for the layers above it. The feed and reminder records
// belong to those layers; the pump only passes their pointers on.
class Feed;       // a news-feed item
class FeedReply;  // a comment of one
class Reminder;   // a greeting page the service pushes; the receiver of its pointer owns it

// An application notice as the notice listener reads it from a stanza (message 28). Copied by
// value across threads and to every listener.
struct AppNotify {
  std::string id;    // the application's id
  std::string name;  // its display name
  std::string icon;  // its icon reference
  std::string msg;   // the notice text, an HTML fragment
  friend bool operator==(const AppNotify&, const AppNotify&) = default;
};

// What message 40 carries back once a notice's source was marked read: the notice's resource
// type and resource identifier.
struct FeedResource {
  int32_t stype = 0;
  std::string resource;
  friend bool operator==(const FeedResource&, const FeedResource&) = default;
};

}  // namespace jwtalk
