#pragma once

// Plain records of the rows that the service's FQL queries answer: users and pages, friend-list
// membership, and news-feed stream posts with everything nested in them. Value types with no
// shared state: the readers run on whatever thread delivered the reply.
//
// User and page ids (FBUserRecord::id and a post's viewer_id, source_id and actor_id) are held
// negated: the service's id v is stored as -v. Every other id is stored as it comes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Json {
class Value;
}  // namespace Json

namespace kerv {

// The stored form of a user or page id of the service: positive ids are negated.
[[nodiscard]] constexpr int64_t NegatedUserId(int64_t id) { return id > 0 ? -id : id; }
// The service's own form of such an id, as its web pages and REST calls name the user.
[[nodiscard]] constexpr int64_t ServiceUserId(int64_t id) { return id < 0 ? -id : id; }

// A friend list of the signed-in user (one row of the friend-list query).
struct FBFriendList {
  std::string flid;
  std::string name;
  int64_t owner = 0;  // negated
  std::string type;

  // Fills the record from one row ("flid", "name", "owner", "type").
  static void Read(const Json::Value& row, FBFriendList& list);
};

struct FBUserRecord {
  int64_t id = 0;  // negated uid (page_id for a page)
  std::string username;
  std::string name;
  std::string pic_small;
  std::string pic_big;
  std::string pic_square;
  std::string pic;
  std::string profile;  // profile_url of a user, page_url of a page
  std::vector<std::string> list_ids;
  std::vector<std::string> list_names;

  // Fills the record from a row of the user table, or of the page table when `is_page`.
  static void Read(const Json::Value& row, FBUserRecord& record, bool is_page);
  [[nodiscard]] std::vector<std::string> GetListIds() const { return list_ids; }
  [[nodiscard]] std::vector<std::string> GetListNames() const { return list_names; }
};

struct FbUser {
  [[nodiscard]] static std::string GetName(const FBUserRecord& record) { return record.name; }
};

struct FBTag {
  int64_t id = 0;
  std::string id_text;  // set instead of `id` when the service sends the id as text
  std::string name;
  std::string type;
  int32_t offset = 0;
  int32_t length = 0;
  bool Read(const Json::Value& value);
};

struct FBActionLink {
  std::string text;
  std::string href;
  bool Read(const Json::Value& value);
};

struct FBPhotoImage {
  std::string src;
  int32_t width = 0;
  int32_t height = 0;
  bool Read(const Json::Value& value);
};

struct FBProperty {
  std::string name;
  std::string text;
  std::string href;
  int32_t text_number = 0;  // set instead of `text` when the value is an integer
  bool Read(const Json::Value& value);
};

struct FBPhoto {
  std::string aid;
  std::string pid;
  std::string fbid_text;
  int64_t fbid = 0;
  int64_t owner = 0;
  int32_t index = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<FBPhotoImage> images;
  bool Read(const Json::Value& value);
};

struct FBVideo {
  std::string display_url;
  std::string source_url;
  std::string source_type;
  std::string owner;  // the number as decimal text
  int64_t created_time = 0;
  bool Read(const Json::Value& value);
};

struct FBMedia {
  std::string href;
  std::string alt;
  std::string type;  // "photo", "video", "link", ...
  std::string src;
  FBPhoto photo;  // only for type "photo"
  FBVideo video;  // only for type "video"
  bool Read(const Json::Value& value);
};

struct FBAttachment {
  std::vector<FBMedia> media;
  std::string name;
  std::string href;
  std::string caption;
  std::string description;
  std::vector<FBProperty> properties;
  std::string icon;
  std::string fb_object_type;
  std::string fb_object_id;
  bool Read(const Json::Value& value);
};

struct FBComment {
  int64_t fromid = 0;
  int64_t time = 0;
  std::string text;
  std::string post_fbid_text;
  std::string id;
  int32_t likes = 0;
  bool user_likes = false;
  int64_t post_fbid = 0;
  bool Read(const Json::Value& value);
};

struct FBCommentInfo {
  bool can_remove = false;
  bool can_post = false;
  int32_t count = 0;
  std::vector<FBComment> comment_list;
  bool Read(const Json::Value& value);
};

struct FBLikeInfo {
  std::string href;
  int32_t count = 0;
  bool user_likes = false;
  bool can_like = false;
  bool Read(const Json::Value& value);
};

struct FBStreamPost {
  int32_t type = 0;
  std::string post_id;  // owner id, "_", the post's own number
  int64_t viewer_id = 0;
  int64_t app_id = 0;
  int64_t source_id = 0;
  int64_t updated_time = 0;
  int64_t created_time = 0;
  uint32_t share_count = 0;
  std::string filter_key;
  std::string attribution;
  int64_t actor_id = 0;
  std::string message;
  std::vector<FBActionLink> action_links;
  FBAttachment attachment;
  std::string impressions;
  std::string permalink;
  std::string xid;
  std::string description;
  std::vector<FBTag> description_tags;
  std::string place;
  int64_t place_id = 0;
  std::string privacy;
  FBCommentInfo comments;
  FBLikeInfo likes;

  // False for a null row. Throws Json::LogicError for a value of a refused kind.
  bool Read(const Json::Value& row);
};

// List readers: append one record per element (an empty one for a null element); always true.
bool ReadActionLinks(std::vector<FBActionLink>& list, const Json::Value& value);
bool ReadPhotoImages(std::vector<FBPhotoImage>& list, const Json::Value& value);
bool ReadProperties(std::vector<FBProperty>& list, const Json::Value& value);
bool ReadComments(std::vector<FBComment>& list, const Json::Value& value);
bool ReadMediaList(std::vector<FBMedia>& list, const Json::Value& value);

// The "value" member of a privacy object; false for null.
bool ReadPrivacyValue(const Json::Value& value, std::string& privacy);

// Adds the friend list named by one row of the membership query ("uid", "flid") to every friend
// with that uid, when one of `lists` has that flid and a name.
void AddFriendListMember(std::vector<FBUserRecord>& friends, const Json::Value& row,
                         const std::vector<FBFriendList>& lists);

// The first record with `id` (in its negated form), by linear search.
[[nodiscard]] const FBUserRecord* FindFbUser(const std::vector<FBUserRecord>& users, int64_t id);

}  // namespace kerv
