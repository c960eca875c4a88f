#pragma once

// Reading one item and its comments from the feed service's "xfeed" element. Runs on the talk
// thread inside the feed task's stanza handler.

#include <vector>

namespace net {
class XmlElement;
}  // namespace net

namespace jwtalk {

class Feed;
class FeedReply;

// Fills `feed` and appends the element's comments; true when something usable was read.
bool ParseFeedElement(const net::XmlElement& xfeed, Feed& feed, std::vector<FeedReply>& replies);
// The comment part of ParseFeedElement; true when `replies` is not empty afterwards.
bool ParseFeedReplies(const net::XmlElement& xfeed, std::vector<FeedReply>& replies);
// rid, ruid and timetext of one "reply" element; false when one of them is missing or bad.
bool ReadReplyElement(const net::XmlElement& reply, FeedReply& out);

}  // namespace jwtalk
