/*
 * Builds and takes apart the chat service's textual identifiers: user jids, room jids and
 * group-chat nicks. MakeNick and ParseNick must agree on the format, in which the first colon is
 * the border between name and uid.
 */
#include "chat/chat_jids.h"

#include "storage/chat_domains.h"

#include <openssl/rand.h>

#include <algorithm>
#include <charconv>

namespace jwtalk {

std::string MakeChatJid(const std::string& uid) { return uid + "@" + ChatServerDomain(); }

bool IsGroupRoomJid(const net::Jid& room) { return room.domain().starts_with("group."); }

std::string MakeNick(const std::string& display_name, const std::string& uid, int attempt) {
  std::string nick = display_name;
  // "Li:Wei" with uid "u7" and attempt 2 gives "Li_Wei:u7(2)", which ParseNick splits into
  // "Li_Wei", "u7" and 2.
  std::replace(nick.begin(), nick.end(), ':', '_');
  nick += ":" + uid;
  if (attempt > 0) {
    nick += "(" + std::to_string(attempt) + ")";
  }
  return nick;
}

std::optional<NickParts> ParseNick(const std::string& nick) {
  const std::size_t colon = nick.find(':');
  if (colon == std::string::npos) {
    return std::nullopt;
  }
  NickParts parts;
  parts.name = nick.substr(0, colon);
  // The search starts after the colon, so parentheses in the name do not matter.
  const std::size_t open = nick.find('(', colon + 1);
  parts.uid =
      nick.substr(colon + 1, open == std::string::npos ? std::string::npos : open - colon - 1);
  if (open != std::string::npos) {
    const std::size_t close = nick.find(')', open + 1);
    const char* first = nick.data() + open + 1;
    const char* last = nick.data() + (close == std::string::npos ? nick.size() : close);
    // Without a number here attempt stays 0; without a closing parenthesis the digits may run to
    // the end of the nick.
    std::from_chars(first, last, parts.attempt);
  }
  return parts;
}

std::string NewRoomJid(const std::string& uid, int64_t now_seconds) {
  uint32_t random = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&random), sizeof random) != 1) {
    random = 0;  // the uid and the time still tell the rooms of one user apart
  }
  return uid + "_" + std::to_string(now_seconds) + "_" + std::to_string(random & 0x7fffffff) +
         "@conference." + ChatServerDomain();
}

}  // namespace jwtalk
