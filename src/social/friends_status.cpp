/*
 * Queries the user and their friends and turns each returned row into a chat status entry. The
 * rows are read one by one, and a reply that is not an array gives an empty list.
 */
#include "social/friends_status.h"

#include "social/fb_records.h"
#include "social/graph_request.h"
#include "social/graph_settings.h"
#include "social/json_read.h"

#include <exception>

namespace kerv {
namespace {

constexpr char kFriendsStatusQuery[] =
    "SELECT uid,status,online_presence,about_me,sex FROM user WHERE uid IN (SELECT uid2 FROM "
    "friend WHERE uid1 = me()) or uid = me()";

int32_t ShowOf(const std::string& presence) {
  if (presence == "active") {
    return net::Status::kShowOnline;
  }
  if (presence == "idle") {
    return net::Status::kShowAway;
  }
  return net::Status::kShowNone;
}

}  // namespace

std::vector<net::Status> ReadFriendsStatus(const Json::Value& rows) {
  std::vector<net::Status> statuses;
  if (!rows.isArray()) {
    return statuses;
  }
  const std::string domain = GetGraphSettings().chat_domain;
  for (const Json::Value& row : rows) {
    // The try sits inside the loop so that one bad row does not cost the others, and the entry is
    // appended last, so a half-filled one never gets in.
    try {
      const std::string node = "-" + std::to_string(-NegatedUserId(JsonId(row["uid"])));
      const Json::Value& status = row["status"];
      // A missing or empty status message falls back to about_me.
      std::string text = status.isObject() ? JsonText(status["message"]) : std::string();
      if (text.empty()) {
        text = JsonText(row["about_me"]);
      }
      net::Status entry;
      entry.jid = net::Jid(node, domain, "");
      entry.status = text;
      entry.rich_status = text;
      entry.status_present = true;
      // Set for each row whatever its presence; only show tells active, idle and the rest apart.
      entry.available = true;
      entry.capabilities_present = true;
      entry.client_version = "webpager";
      entry.show = ShowOf(JsonText(row["online_presence"]));
      statuses.push_back(std::move(entry));
    } catch (const std::exception&) {
      // a row that does not convert is left out
    }
  }
  return statuses;
}

std::vector<net::Status> RequestFriendsStatus() {
  std::string query = kFriendsStatusQuery;
  return ReadFriendsStatus(FqlQueryBlocking(FqlUrlForQuery(query)));
}

}  // namespace kerv
