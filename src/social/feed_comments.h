#pragma once

// The comments of a story: the FQL multiquery that fetches them and the reply records made of
// its answer.

#include <cstdint>
#include <string>
#include <vector>

namespace jwtalk {
class Feed;
class FeedReply;
}  // namespace jwtalk

namespace kerv {

// "<actor without sign>_<id>": the service's id of the story's post.
[[nodiscard]] std::string GraphPostId(const jwtalk::Feed& feed);

// The FQL address of the comments, actors and pages of the story, at most `limit` comments.
void RequestComments(const jwtalk::Feed& feed, const std::string& limit, std::string& url);

// The same address for the comments newer than `since` (seconds since 1970), all of them.
void RequestNewerComments(const jwtalk::Feed& feed, int64_t since, std::string& url);

// The content of a comment: the author's id, the text, photo address and name (each escaped
// twice) and the time in milliseconds since 1970.
[[nodiscard]] std::string ReplyMarkup(const std::string& uid, const std::string& text,
                                      const std::string& photo, int64_t time_ms,
                                      const std::string& name);

// The comment-row template of a reply; `with_reply_link` adds the "reply to" link that the
// user's own comments leave out.
[[nodiscard]] std::string CommentRowTemplate(bool with_reply_link);

// Fills `replies` from the answer to RequestComments' address. A service error leaves the vector
// as it was; otherwise it is emptied first, and a comment whose author is neither among the
// actors nor the pages gives nothing.
void BuildFeedReplies(const std::string& reply, const jwtalk::Feed& feed,
                      std::vector<jwtalk::FeedReply>& replies);

}  // namespace kerv
