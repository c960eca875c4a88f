#pragma once

#include "storage/message.h"

#include <QDateTime>

#include <cstdint>
#include <string>

namespace jwtalk {

class ChatSession;
class DataManager;

// The local calendar time of a stored time (seconds since 1970); times after 3000-12-31
// 23:59:59 UTC are taken as that moment. Invalid when the system cannot convert the time.
[[nodiscard]] QDateTime LocalTimeFromSeconds(int64_t seconds);

// "%4d-%2d-%2d" and "%2d:%2d:%2d": padded with blanks, not zeros.
[[nodiscard]] std::string PaddedDate(const QDateTime& time);
[[nodiscard]] std::string PaddedTime(const QDateTime& time);

// The name a history line shows for a message's sender: the buddy's display name, else the
// sender's JID. `own` tells whether the sender is the session's own record.
[[nodiscard]] std::string HistorySenderName(DataManager& data, const ChatSession* session,
                                            const Message& message, bool* own = nullptr);

// The export of every chat message with the contact, oldest first: the UTF-8 byte-order mark,
// then for each message "name (date time) 说：", the body on its own line after two blanks and
// an empty line; every line ends with CR LF.
[[nodiscard]] std::string BuildHistoryExport(DataManager& data, const ChatSession* session,
                                             const std::string& jid);

// Writes the bytes to the path as a whole or not at all; false, logged, when it failed.
bool WriteHistoryExport(const std::string& path, const std::string& bytes);

}  // namespace jwtalk
