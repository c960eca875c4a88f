#pragma once

#include <cstdint>
#include <string>

namespace jwtalk {

// The records the talk pump carries for the layers above it. The feed records belong to those
// layers; the pump only passes their pointers on.
class Feed;       // a news-feed item
class FeedReply;  // a comment of one

// A small web page the chat service pushes after log-in to show at the corner of the screen,
// usually a greeting (message 44 carries a heap one; its receiver owns it).
struct Reminder {
  int kind = 0;         // 1: a greeting, whose title greets the user by the hour
  int width = 0;        // of the window, in pixels
  int height = 0;
  std::string url;      // the page shown in the window
  int delay = 0;        // milliseconds before the window fades out; -1: it stays until closed
  int topmost = 0;      // not 0: the window stays above the others
  std::string text;     // the window's title when the kind is not 1
  friend bool operator==(const Reminder&, const Reminder&) = default;
};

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
