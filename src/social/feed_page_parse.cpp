/*
 * Converts stream and status replies into feeds, one row at a time. Both parsers check that the
 * reply holds an array, build an FBStreamPost from each row, look up its user and pass both to
 * AppendFeed, which converts the post and applies the template. A row that fails or has no known
 * user is skipped, and the others keep their order.
 */
#include "social/feed_page_parse.h"

#include "social/fb_data_manager.h"
#include "social/feed.h"
#include "social/graph_request.h"
#include "social/json_read.h"
#include "social/story_templates.h"

#include <json/value.h>

#include <exception>

namespace kerv {
namespace {

void AppendFeed(const FBUserRecord& user, const FBStreamPost& post,
                const FeedTemplateSet* templates, std::vector<jwtalk::Feed>& feeds) {
  jwtalk::Feed feed;
  if (!StreamPostToFeed(user, post, feed)) {
    return;
  }
  std::vector<jwtalk::FeedReply> no_replies;
  // The result isn't checked: a feed whose kind has no template is still appended. The empty list
  // is there because ApplyTemplates takes the replies as well.
  if (templates != nullptr) {
    templates->ApplyTemplates(feed, no_replies);
  }
  feeds.push_back(std::move(feed));
}

// "status_id" as text: a string as it is, a number in decimal, anything else empty.
std::string StatusIdText(const Json::Value& id) {
  if (id.isString()) {
    return id.asString();
  }
  if (id.isNumeric()) {
    return JsonNumberText(id);
  }
  return {};
}

}  // namespace

std::vector<jwtalk::Feed> ParseStreamPosts(const std::string& reply, const FBFriendData& users,
                                           const FeedTemplateSet* templates, bool own_posts_too) {
  std::vector<jwtalk::Feed> feeds;
  const Json::Value rows = GraphReplyData(reply);
  if (!rows.isArray()) {
    return feeds;
  }
  for (const Json::Value& row : rows) {
    try {
      FBStreamPost post;
      if (!post.Read(row)) {
        continue;
      }
      const FBUserRecord* user = users.FindPostUser(post);
      if (user == nullptr && own_posts_too) {
        user = users.LookupUser(post.actor_id);
      }
      if (user != nullptr) {
        AppendFeed(*user, post, templates, feeds);
      }
    } catch (const std::exception&) {
      // this post only
    }
  }
  return feeds;
}

std::vector<jwtalk::Feed> ParseOwnStatuses(const std::string& reply, const FBFriendData& users,
                                           const FeedTemplateSet* templates) {
  std::vector<jwtalk::Feed> feeds;
  const Json::Value rows = GraphReplyData(reply);
  if (!rows.isArray()) {
    return feeds;
  }
  for (const Json::Value& row : rows) {
    try {
      const int64_t uid = JsonId(row["uid"]);
      FBStreamPost post;
      // A status row is no stream post, so one is assembled here as if the user had written on
      // their own wall: viewer, source and actor share the same negated id.
      post.viewer_id = NegatedUserId(uid);
      post.source_id = post.viewer_id;
      post.actor_id = post.viewer_id;
      post.app_id = JsonId(row["source_id"]);
      post.created_time = JsonId(row["time"]);
      post.updated_time = post.created_time;
      post.message = JsonText(row["message"]);
      // Uses the uid as it came, not the negated one: uid 12 and status_id 345 give "12_345".
      post.post_id = std::to_string(uid) + "_" + StatusIdText(row["status_id"]);
      post.type = 46;  // a status update
      if (const FBUserRecord* user = users.LookupUser(post.actor_id)) {
        AppendFeed(*user, post, templates, feeds);
      }
    } catch (const std::exception&) {
      // this row only
    }
  }
  return feeds;
}

}  // namespace kerv
