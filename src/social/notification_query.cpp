/*
 * Composes the notification multiquery and its address, and turns the reply into a list of items.
 * The reply carries three named results; the senders' pictures from two of them are collected
 * first and then matched by id to the rows of the third. Apart from that, the code keeps the
 * newest update time, a plain variable without a lock that belongs to the UI thread. Passed as
 * `since`, it limits the next query to later changes.
 */
#include "social/notification_query.h"

#include "base/jwapi/json_text.h"
#include "base/jwapi/url_codec.h"
#include "config/config_impl.h"
#include "social/fb_user_config_info.h"
#include "social/graph_request.h"
#include "social/graph_settings.h"
#include "social/unicode_escapes.h"

#include <json/value.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace jwtalk {
namespace {

constexpr char kNotificationSelect[] =
    "SELECT sender_id, object_id, object_type, created_time, updated_time, title_text, href, "
    "icon_url FROM notification WHERE recipient_id = me()";
// "#notification" refers to the query stored under the key "notification" in
// NotificationMultiquery, so the key and both of these selects must change together.
constexpr char kActorsSelect[] =
    "SELECT uid, pic_square from user where uid IN (SELECT sender_id FROM #notification)";
constexpr char kPagesSelect[] =
    "SELECT page_id, pic_square from page where page_id IN (SELECT sender_id FROM #notification)";

uint32_t last_notification_time = 0;  // UI thread

using Pictures = std::vector<std::pair<int64_t, std::string>>;

// The result points into `data`, which must outlive it. A result that is missing or not an array
// gives null, which a loop treats as no rows.
const Json::Value& ResultSet(const Json::Value& data, const char* name) {
  for (const Json::Value& result : data) {
    if (kerv::MultiqueryResultName(result) == name) {
      const Json::Value& rows = result["fql_result_set"];
      return rows.isArray() ? rows : Json::Value::nullSingleton();
    }
  }
  return Json::Value::nullSingleton();
}

// Accepts a row of any kind, while ReadTime and ReadText need an object, because JsonCpp throws
// when other kinds are indexed by name.
std::optional<int64_t> ReadId(const Json::Value& row, const char* key) {
  const Json::Value& value = row.isObject() ? row[key] : Json::Value::nullSingleton();
  if (value.isInt64()) {
    return value.asInt64();
  }
  return std::nullopt;
}

std::optional<int64_t> ReadTime(const Json::Value& row, const char* key) {
  const Json::Value& value = row[key];
  // A negative number, text or a value above 4294967295 counts as no time.
  if (!value.isUInt()) {
    return std::nullopt;
  }
  return static_cast<int64_t>(value.asUInt());
}

std::string ReadText(const Json::Value& row, const char* key) {
  const Json::Value& value = row[key];
  return value.isString() ? value.asString() : std::string();
}

void AddPictures(const Json::Value& rows, const char* id_key, Pictures& pictures) {
  for (const Json::Value& row : rows) {
    if (const std::optional<int64_t> id = ReadId(row, id_key)) {
      pictures.emplace_back(*id, row.isObject() ? ReadText(row, "pic_square") : std::string());
    }
  }
}

// The first entry with the id wins even if its picture is empty, so a user row without a picture
// hides a page row with the same id.
std::string PictureOf(const Pictures& pictures, int64_t sender) {
  const auto found = std::find_if(pictures.begin(), pictures.end(),
                                  [sender](const auto& entry) { return entry.first == sender; });
  return found != pictures.end() ? found->second : std::string();
}

}  // namespace

std::string FqlLocale(const std::string& language) {
  // The match is exact, so "en-us" gives "".
  if (language == "EN-US") return "en_US";
  if (language == "ZH-CN") return "zh_CN";
  if (language == "ZH-TW") return "zh_TW";
  return {};
}

std::optional<std::string> NotificationQueryLocale() {
  std::string language;
  if (!jwbase::AppConfig().GetValue("main.Language", language) || language.empty()) {
    // None differs from an empty locale: a language that is set but unknown to FqlLocale still
    // gives a value, "".
    return std::nullopt;
  }
  return FqlLocale(language);
}

std::string MakeFqlUrl(const std::string& query, const std::string& locale) {
  return kerv::GetGraphSettings().graph_api + "/fql?" + "locale=" + locale + "&" +
         "q=" + jwapi::UrlEncodeString(query) +
         "&access_token=" + kerv::FBUserConfigInfo::Instance().GetAccessToken();
}

std::string NotificationMultiquery(uint32_t since) {
  Json::Value queries(Json::objectValue);
  std::string notifications = kNotificationSelect;
  if (since > 0) {
    // With `since` 1700000000 this adds " AND updated_time > 1700000000". The leading space
    // separates it from "me()", and the strict comparison leaves out a row updated in that very
    // second.
    notifications += " AND updated_time > " + std::to_string(since);
  }
  queries["notification"] = notifications;
  queries["actors"] = kActorsSelect;
  queries["pages"] = kPagesSelect;
  return jwapi::CompactJson(queries);
}

std::optional<std::vector<NotificationItem>> ReadNotificationRows(const std::string& body) {
  Json::Value root;
  if (!jwapi::ParseJsonText(body, root) || !root.isObject()) {
    return std::nullopt;
  }
  const Json::Value& data = root["data"];
  // A reply without "data" ends here as none, whereas "data" that lacks a "notification" result
  // gives an empty list.
  if (!data.isArray() || data.empty()) {
    return std::nullopt;
  }
  // Both picture results are read before any item is built, so the order of the results in the
  // reply does not matter.
  Pictures pictures;  // users first, then pages
  AddPictures(ResultSet(data, "actors"), "uid", pictures);
  AddPictures(ResultSet(data, "pages"), "page_id", pictures);
  std::vector<NotificationItem> items;
  for (const Json::Value& row : ResultSet(data, "notification")) {
    if (!row.isObject()) {
      continue;
    }
    const std::optional<int64_t> created = ReadTime(row, "created_time");
    const std::optional<int64_t> updated = ReadTime(row, "updated_time");
    const std::optional<int64_t> sender = ReadId(row, "sender_id");
    // This tests presence, not value: a time or a sender of 0 is kept.
    if (!created || !updated || !sender) {
      continue;
    }
    NotificationItem item;
    item.created = *created;
    item.updated = *updated;
    item.sender_id = *sender;
    item.link = ReadText(row, "href");
    item.icon = ReadText(row, "icon_url");
    item.object_type = ReadText(row, "object_type");
    item.object_id = ReadText(row, "object_id");
    DecodeUnicodeEscapes(ReadText(row, "title_text"), item.title);
    item.picture = PictureOf(pictures, item.sender_id);
    items.push_back(std::move(item));
  }
  return items;
}

uint32_t LastNotificationTime() { return last_notification_time; }

void NoteNotificationTime(int64_t updated) {
  // Clamping comes before the cast, which would otherwise wrap: 4294967296 would become 0 instead
  // of 4294967295, and -1 would become the largest time instead of 0.
  const auto clamped =
      static_cast<uint32_t>(std::clamp<int64_t>(updated, 0, std::numeric_limits<uint32_t>::max()));
  last_notification_time = std::max(last_notification_time, clamped);
}

void ResetLastNotificationTime() { last_notification_time = 0; }

}  // namespace jwtalk
