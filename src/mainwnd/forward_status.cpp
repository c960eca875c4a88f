/*
 * Turns a feed story and the edited text into what a publish of the forward window sends. FromFeed
 * copies the ids and names out of the story. MakeForwardPost derives the new status, the comment
 * and its targets from that copy and keeps no state between calls.
 */
#include "mainwnd/forward_status.h"

#include "appdata/translation_catalogue.h"
#include "ctrls/length_limit.h"
#include "mainwnd/status_text.h"
#include "social/fb_records.h"
#include "social/feed.h"

namespace jwtalk {

ForwardedStatus ForwardedStatus::FromFeed(const Feed& feed) {
  ForwardedStatus status;
  status.status_id = feed.objid;
  // The feed service names the author by the service's id, a story of the web stream by the
  // stored (negated) one; status.set wants the service's.
  status.author_id = kerv::ServiceUserId(feed.fromid);
  status.author_name = feed.actorname;
  status.root_status_id = feed.reid;
  status.root_author_id = kerv::ServiceUserId(feed.ownerid);
  status.root_author_name = feed.ownername;
  return status;
}

ForwardPost MakeForwardPost(const ForwardedStatus& status, const std::string& editor_text,
                            const std::string& prefill, bool comment_friend, bool comment_root) {
  ForwardPost post;
  // Trimmed first, so that blanks alone in front of the prefill give an empty comment. A prefill
  // the user has changed is not found, which also leaves the comment empty and sends none.
  const std::string full = ctrls::TrimWhiteSpace(editor_text);
  if (const size_t at = full.find(prefill); at != std::string::npos) {
    post.comment = full.substr(0, at);
  }
  const std::string marker = appdata::Translate("Transfer from") +
                             (status.status_id > 0 ? status.author_name : status.root_author_name);
  post.text = TrimLeadingBlanks(editor_text);
  if (post.text.find(marker) == std::string::npos) {
    post.text += marker;
  }
  if (post.comment.empty()) {
    return post;
  }
  if (comment_friend && status.status_id != 0) {
    post.comments.push_back({status.author_id, status.status_id, 0});
  }
  // With both comments going out, the friend's has delay 0 and this one 15000; alone, this one has
  // 0.
  if (comment_root && status.OffersRootComment()) {
    post.comments.push_back({status.root_author_id, status.root_status_id,
                             post.comments.empty() ? 0 : kSecondCommentDelayMs});
  }
  return post;
}

}  // namespace jwtalk
