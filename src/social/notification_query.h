#pragma once

// The social network's own notifications as the notification centre and the realtime poll ask
// for them: one FQL multiquery (the notifications with their senders' pictures), its address and
// the rows of its reply, and the newest update time seen so far.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jwtalk {

// One notification. Times are seconds since 1970.
struct NotificationItem {
  std::string picture;  // the sender's picture address; empty when not found
  std::string title;    // escapes decoded
  std::string object_id;
  std::string object_type;
  std::string icon;
  std::string link;
  int64_t sender_id = 0;
  int64_t created = 0;
  int64_t updated = 0;
  friend bool operator==(const NotificationItem&, const NotificationItem&) = default;
};

// The request locale of an interface language: "EN-US", "ZH-CN" and "ZH-TW" give "en_US",
// "zh_CN" and "zh_TW"; anything else gives "".
[[nodiscard]] std::string FqlLocale(const std::string& language);
// The locale of "main.Language"; none while the language is not set (then nothing is asked).
[[nodiscard]] std::optional<std::string> NotificationQueryLocale();

// The FQL address of `query` in `locale` (written also when empty), with the access token. The
// address is a secret: it is neither logged nor cached.
[[nodiscard]] std::string MakeFqlUrl(const std::string& query, const std::string& locale);

// The multiquery, compact: "notification" (the user's notifications, with `since` above 0 only
// those updated after it), "actors" and "pages" (the pictures of their senders).
[[nodiscard]] std::string NotificationMultiquery(uint32_t since);

// The notifications of a multiquery reply in reply order, each with its sender's picture from
// the users' rows, else the pages'. A row whose times or sender are not numbers is left out.
// None when the body is not JSON or its "data" is missing or empty.
[[nodiscard]] std::optional<std::vector<NotificationItem>> ReadNotificationRows(
    const std::string& body);

// The largest update time of any notification seen in this feed session; 0 until one was. UI
// thread only.
[[nodiscard]] uint32_t LastNotificationTime();
// Raises it to `updated` when that is larger.
void NoteNotificationTime(int64_t updated);
// A new feed session starts from nothing: the previous account's notifications say nothing of
// this one's.
void ResetLastNotificationTime();

}  // namespace jwtalk
