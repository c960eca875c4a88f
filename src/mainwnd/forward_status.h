#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jwtalk {

class Feed;

// Who and what a forward window forwards: the friend's status and, when that was itself a
// forward, the root status of the chain and its author.
struct ForwardedStatus {
  int64_t status_id = 0;
  int64_t author_id = 0;
  std::string author_name;
  int64_t root_status_id = 0;  // 0: the friend's status is no forward
  int64_t root_author_id = 0;
  std::string root_author_name;

  [[nodiscard]] static ForwardedStatus FromFeed(const Feed& feed);
  // Whether the window offers to comment on the root status too: not for the friend's own
  // status, and not when the friend forwarded their own.
  [[nodiscard]] bool OffersRootComment() const {
    return root_status_id != 0 && author_id != root_author_id;
  }
};

// What a publish of the forward window sends.
struct ForwardPost {
  std::string text;     // the new status, with the "Transfer from" marker once
  std::string comment;  // the words in front of the prefill; empty: no comments
  struct Comment {
    int64_t owner_id = 0;
    int64_t status_id = 0;
    int delay_ms = 0;
  };
  std::vector<Comment> comments;  // where `comment` goes, in order
};

// The root status's comment follows the friend's by this much.
inline constexpr int kSecondCommentDelayMs = 15000;

// The post for the editor's text: the comment is what the user wrote in front of the prefill
// (`comment_friend` and `comment_root` say which options are ticked; a root option that is
// not offered counts as unticked). A status without an id gets no comment.
[[nodiscard]] ForwardPost MakeForwardPost(const ForwardedStatus& status,
                                          const std::string& editor_text,
                                          const std::string& prefill, bool comment_friend,
                                          bool comment_root);

}  // namespace jwtalk
