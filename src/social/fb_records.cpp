/*
 * Converts the JSON rows of FQL replies into plain records, member by member. The nested Read
 * methods here answer false for null and leave the record untouched; otherwise they overwrite the
 * plain fields and pass nested arrays to ReadList, which appends. Nothing here catches a refused
 * value, so the caller decides how much one bad row costs. Users and friend lists get negated ids,
 * and AddFriendListMember and FindFbUser compare ids in that form.
 */
#include "social/fb_records.h"

#include "social/json_read.h"
#include <json/value.h>

namespace kerv {
namespace {

// A value that is missing, empty or no array adds nothing and still answers true. The list is not
// cleared first, so reading twice into one record doubles its nested entries.
template <typename Record>
bool ReadList(std::vector<Record>& list, const Json::Value& value) {
  if (value.isNull() || !value.isArray() || value.empty()) {
    return true;
  }
  for (const Json::Value& element : value) {
    Record record;
    record.Read(element);  // a null element still appends an empty record
    list.push_back(std::move(record));
  }
  return true;
}

// The uid rule: a real is truncated, text must be a whole decimal number, an integer is taken
// as unsigned (a negative one is refused); `fallback` for any other kind.
int64_t ReadUid(const Json::Value& value, int64_t fallback) {
  switch (value.type()) {
    case Json::realValue:
    case Json::uintValue:
      return JsonId(value);
    case Json::stringValue:
      return ParseDecimalId(value.asString());
    case Json::intValue:
      if (value.asInt64() < 0) {
        // This throws, so the whole row is given up; in the friends load ForEachRow then skips
        // just that row. Without the check an integer -5 would pass NegatedUserId unchanged and
        // look like service user 5.
        Json::throwLogicError("negative uid");
      }
      return value.asInt64();
    default:
      return fallback;
  }
}

}  // namespace

bool FBTag::Read(const Json::Value& value) {
  if (value.isNull()) {
    return false;
  }
  JsonIdOrText(value["id"], id, id_text);
  name = JsonText(value["name"]);
  offset = JsonInt(value["offset"]);
  length = JsonInt(value["length"]);
  type = JsonText(value["type"]);
  return true;
}

bool FBActionLink::Read(const Json::Value& value) {
  if (value.isNull()) {
    return false;
  }
  text = JsonText(value["text"]);
  href = JsonText(value["href"]);
  return true;
}

bool FBPhotoImage::Read(const Json::Value& value) {
  if (value.isNull()) {
    return false;
  }
  src = JsonText(value["src"]);
  height = JsonInt(value["height"]);
  width = JsonInt(value["width"]);
  return true;
}

bool FBProperty::Read(const Json::Value& value) {
  if (value.isNull()) {
    return false;
  }
  name = JsonText(value["name"]);
  const Json::Value& t = value["text"];
  // Only a signed integer goes to text_number. A real, an unsigned number or a boolean matches
  // neither branch and leaves both fields as they were.
  if (t.type() == Json::intValue) {
    text_number = JsonInt(t);
  } else if (t.isString()) {
    text = t.asString();
  }
  href = JsonText(value["href"]);
  return true;
}

bool FBPhoto::Read(const Json::Value& value) {
  if (value.isNull()) {
    return false;
  }
  aid = JsonText(value["aid"]);
  pid = JsonText(value["pid"]);
  JsonIdOrText(value["fbid"], fbid, fbid_text);
  owner = JsonId(value["owner"]);
  index = JsonInt(value["index"]);
  width = JsonInt(value["width"]);
  height = JsonInt(value["height"]);
  ReadPhotoImages(images, value["images"]);
  return true;
}

bool FBVideo::Read(const Json::Value& value) {
  if (value.isNull()) {
    return false;
  }
  display_url = JsonText(value["display_url"]);
  source_url = JsonText(value["source_url"]);
  source_type = JsonText(value["source_type"]);
  owner = JsonNumberText(value["owner"]);
  created_time = JsonId(value["created_time"]);
  return true;
}

bool FBMedia::Read(const Json::Value& value) {
  if (value.isNull()) {
    return false;
  }
  href = JsonText(value["href"]);
  alt = JsonText(value["alt"]);
  type = JsonText(value["type"]);
  src = JsonText(value["src"]);
  // The type decides which nested object is read, so it has to be read first. Other types leave
  // `photo` and `video` at their defaults, and so does a missing member, because the nested Read
  // stops at null.
  if (type == "photo") {
    photo.Read(value["photo"]);
  } else if (type == "video") {
    video.Read(value["video"]);
  }
  return true;
}

bool FBAttachment::Read(const Json::Value& value) {
  if (value.isNull()) {
    return false;
  }
  name = JsonText(value["name"]);
  href = JsonText(value["href"]);
  caption = JsonText(value["caption"]);
  description = JsonText(value["description"]);
  icon = JsonText(value["icon"]);
  ReadMediaList(media, value["media"]);
  ReadProperties(properties, value["properties"]);
  fb_object_type = JsonText(value["fb_object_type"]);
  fb_object_id = JsonText(value["fb_object_id"]);
  return true;
}

bool FBComment::Read(const Json::Value& value) {
  if (value.isNull()) {
    return false;
  }
  // Stored without negation, unlike FBUserRecord::id: to find the author 42 with FindFbUser, the
  // id first has to go through NegatedUserId, which gives -42.
  fromid = JsonId(value["fromid"]);
  time = JsonId(value["time"]);
  text = JsonText(value["text"]);
  id = JsonText(value["id"]);
  likes = JsonInt(value["likes"]);
  user_likes = JsonFlag(value["user_likes"]);
  JsonIdOrText(value["post_fbid"], post_fbid, post_fbid_text);
  return true;
}

bool FBCommentInfo::Read(const Json::Value& value) {
  if (value.isNull()) {
    return false;
  }
  can_remove = JsonFlag(value["can_remove"]);
  can_post = JsonFlag(value["can_post"]);
  // Taken from the service and not computed from comment_list, so it need not equal the number of
  // comments held here.
  count = JsonInt(value["count"]);
  ReadComments(comment_list, value["comment_list"]);
  return true;
}

bool FBLikeInfo::Read(const Json::Value& value) {
  if (value.isNull()) {
    return false;
  }
  can_like = JsonFlag(value["can_like"]);
  count = JsonInt(value["count"]);
  href = JsonText(value["href"]);
  user_likes = JsonFlag(value["user_likes"]);
  return true;
}

// For null the string keeps its earlier content; the result is what tells that nothing was read.
bool ReadPrivacyValue(const Json::Value& value, std::string& privacy) {
  if (value.isNull()) {
    return false;
  }
  privacy = JsonText(value["value"]);
  return true;
}

// This and the four readers after it give ReadList a name for each element type, so the template
// can stay local to this file.
bool ReadActionLinks(std::vector<FBActionLink>& list, const Json::Value& value) {
  return ReadList(list, value);
}
bool ReadPhotoImages(std::vector<FBPhotoImage>& list, const Json::Value& value) {
  return ReadList(list, value);
}
bool ReadProperties(std::vector<FBProperty>& list, const Json::Value& value) {
  return ReadList(list, value);
}
bool ReadComments(std::vector<FBComment>& list, const Json::Value& value) {
  return ReadList(list, value);
}
bool ReadMediaList(std::vector<FBMedia>& list, const Json::Value& value) {
  return ReadList(list, value);
}

// Fills everything but list_ids and list_names, which AddFriendListMember adds later. A null row
// is not refused: its members read as null and the id becomes 0.
void FBUserRecord::Read(const Json::Value& row, FBUserRecord& record, bool is_page) {
  record.id = ReadUid(row["uid"], 0);
  if (is_page) {
    // The uid read above serves as the fallback, so it stands when page_id is missing, and a row
    // with neither gets 0.
    record.id = ReadUid(row["page_id"], record.id);
  }
  // Negated last, after the choice between uid and page_id: service id 42 is stored as -42, and 0
  // stays 0.
  record.id = NegatedUserId(record.id);
  record.username = JsonText(row["username"]);
  record.name = JsonText(row["name"]);
  record.pic_small = JsonText(row["pic_small"]);
  record.pic_big = JsonText(row["pic_big"]);
  record.pic_square = JsonText(row["pic_square"]);
  record.pic = JsonText(row["pic"]);
  record.profile = JsonText(is_page ? row["page_url"] : row["profile_url"]);
}

void FBFriendList::Read(const Json::Value& row, FBFriendList& list) {
  list.owner = NegatedUserId(JsonId(row["owner"]));
  // Read with JsonText, as is the flid of a membership row, because AddFriendListMember compares
  // the two as text.
  list.flid = JsonText(row["flid"]);
  list.name = JsonText(row["name"]);
  list.type = JsonText(row["type"]);
}

void AddFriendListMember(std::vector<FBUserRecord>& friends, const Json::Value& row,
                         const std::vector<FBFriendList>& lists) {
  // Friends hold negated ids, so a row with uid 42 has to look for -42.
  const int64_t uid = NegatedUserId(JsonId(row["uid"]));
  const std::string flid = JsonText(row["flid"]);
  std::string name;
  for (const FBFriendList& list : lists) {
    if (list.flid == flid) {
      name = list.name;  // the last list with that flid wins
    }
  }
  // An unknown flid and a list without a name both end here. Ids and names are therefore added
  // only in pairs, and the same index in list_ids and list_names means the same list.
  if (name.empty()) {
    return;
  }
  // Nothing checks for repeats, so a membership row that comes twice adds the list twice.
  for (FBUserRecord& user : friends) {
    if (user.id == uid) {
      user.list_ids.push_back(flid);
      user.list_names.push_back(name);
    }
  }
}

// Answers null when no record matches. The pointer points into `users` and is valid only until
// that vector is changed or destroyed; should ids repeat, the earliest record wins.
const FBUserRecord* FindFbUser(const std::vector<FBUserRecord>& users, int64_t id) {
  for (const FBUserRecord& user : users) {
    if (user.id == id) {
      return &user;
    }
  }
  return nullptr;
}

}  // namespace kerv
