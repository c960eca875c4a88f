/*
 * Fills an FBStreamPost from one JSON row. Scalars go through the conversion helpers, nested
 * objects through the Read of their own records, and description tags through two local helpers
 * that flatten both accepted shapes into one list. A null row is turned down before a field
 * changes.
 */
#include "social/fb_records.h"
#include "social/json_read.h"
#include <json/value.h>

namespace kerv {
namespace {

void AppendTags(std::vector<FBTag>& tags, const Json::Value& run) {
  if (!run.isArray()) {
    return;
  }
  for (const Json::Value& element : run) {
    FBTag tag;
    tag.Read(element);
    tags.push_back(std::move(tag));
  }
}

// description_tags comes as an object of tag runs keyed by text offset (walked in the JSON
// library's member order, ascending by byte) or as an array of runs.
void ReadDescriptionTags(std::vector<FBTag>& tags, const Json::Value& value) {
  // Member names sort as text, not as numbers: runs under "0", "5" and "10" are appended in the
  // order "0", "10", "5".
  if (value.isObject()) {
    for (const std::string& member : value.getMemberNames()) {
      AppendTags(tags, value[member]);
    }
  } else if (value.isArray()) {
    for (const Json::Value& run : value) {
      AppendTags(tags, run);
    }
  }
}

}  // namespace

bool FBStreamPost::Read(const Json::Value& row) {
  if (row.isNull()) {
    return false;
  }
  // The row is const, so an absent member reads as a null value and is not inserted.
  post_id = JsonText(row["post_id"]);
  viewer_id = NegatedUserId(JsonId(row["viewer_id"]));
  app_id = JsonId(row["app_id"]);
  source_id = NegatedUserId(JsonId(row["source_id"]));
  updated_time = JsonInt(row["updated_time"]);
  created_time = JsonInt(row["created_time"]);
  filter_key = JsonText(row["filter_key"]);
  attribution = JsonText(row["attribution"]);
  actor_id = NegatedUserId(JsonId(row["actor_id"]));
  message = JsonText(row["message"]);
  share_count = JsonUInt(row["share_count"]);

  ReadActionLinks(action_links, row["action_links"]);
  attachment.Read(row["attachment"]);
  impressions = JsonText(row["impressions"]);
  comments.Read(row["comments"]);
  likes.Read(row["likes"]);

  // A place comes as text or as a number, and each form has its own field; in any other form both
  // fields keep what they held.
  const Json::Value& place_value = row["place"];
  if (place_value.isString()) {
    place = place_value.asString();
  } else if (place_value.isNumeric()) {
    place_id = JsonId(place_value);
  }
  ReadPrivacyValue(row["privacy"], privacy);
  permalink = JsonText(row["permalink"]);
  xid = JsonText(row["xid"]);
  description = JsonText(row["description"]);
  ReadDescriptionTags(description_tags, row["description_tags"]);
  type = JsonInt(row["type"]);
  return true;
}

}  // namespace kerv
