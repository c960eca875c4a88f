#pragma once

// Turning the service's stream and status replies into feed items. Pure functions of the reply
// and immutable snapshots, so that they run on a worker thread.

#include <string>
#include <vector>

namespace jwtalk {
class Feed;
class FeedReply;
}  // namespace jwtalk

namespace kerv {

struct FBFriendData;

// The immutable story templates that finish a feed item (the feed session's template set).
class FeedTemplateSet {
 public:
  virtual ~FeedTemplateSet() = default;
  // Any thread. False when the item's kind has no template.
  virtual bool ApplyTemplates(jwtalk::Feed& feed,
                              std::vector<jwtalk::FeedReply>& replies) const = 0;
};

// The posts of a stream reply ("data" rows), each converted on its own: a post that does not
// read or convert is dropped, not the page. The post's user is its actor or wall owner among
// the friends, subscriptions and pages; with `own_posts_too` the signed-in user as well. A
// service error or an unreadable reply gives nothing.
[[nodiscard]] std::vector<jwtalk::Feed> ParseStreamPosts(const std::string& reply,
                                                         const FBFriendData& users,
                                                         const FeedTemplateSet* templates,
                                                         bool own_posts_too);

// The user's own status updates of a status reply.
[[nodiscard]] std::vector<jwtalk::Feed> ParseOwnStatuses(const std::string& reply,
                                                         const FBFriendData& users,
                                                         const FeedTemplateSet* templates);

}  // namespace kerv
