#include "social/graph_posts.h"

#include "base/jwapi/json_text.h"
#include "base/jwapi/url_codec.h"
#include "social/feed_comments.h"
#include "social/graph_request.h"
#include "social/graph_settings.h"

#include <json/value.h>

namespace kerv {
namespace {

// True when `reply` is a JSON object whose "id" is non-empty text (or a number).
bool HasNewId(const std::string& reply) {
  if (CheckGraphError(reply)) {
    return false;
  }
  Json::Value value;
  if (!jwapi::ParseJsonText(reply, value) || !value.isObject()) {
    return false;
  }
  const Json::Value& id = value["id"];
  return (id.isString() && !id.asString().empty()) || id.isIntegral();
}

// The token and the text of a post, as a form body.
std::string PostForm(const std::string& access_token, const std::string& message) {
  return "access_token=" + jwapi::UrlEncodeString(access_token) +
         "&message=" + jwapi::UrlEncodeString(message);
}

}  // namespace

bool PostToFeed(const std::string& profile_id, const std::string& access_token,
                const std::string& message) {
  return HasNewId(HttpPostFormBody(
      GetGraphSettings().graph_api + "/" + jwapi::UrlEncodeString(profile_id) + "/feed",
      PostForm(access_token, message)));
}

bool PostComment(const jwtalk::Feed& feed, const std::string& access_token,
                 const std::string& comment) {
  return HasNewId(
      HttpPostFormBody(GetGraphSettings().graph_api + "/" + GraphPostId(feed) + "/comments",
                       PostForm(access_token, comment)));
}

bool PostLinkShare(const std::string& user_id, const std::string& access_token,
                   const std::string& link, const std::string& comment) {
  // The comment is encoded like the link, so that it cannot add or override parameters.
  const std::string reply = HttpGetBody(
      GetGraphSettings().rest_api + "/method/links.post?url=" + jwapi::UrlEncodeString(link) +
      "&comment=" + jwapi::UrlEncodeString(comment) + "&uid=" + user_id +
      "&access_token=" + access_token + "&format=json");
  if (reply.empty() || CheckGraphError(reply)) {
    return false;
  }
  Json::Value value;
  if (!jwapi::ParseJsonText(reply, value)) {
    return false;
  }
  // The REST interface answers its errors as an object with "error_code".
  return !(value.isObject() && value.isMember("error_code"));
}

}  // namespace kerv
