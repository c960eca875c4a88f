/*
 * Translates between jids and user ids, in number and text form, with the chat domain added on the
 * way to a jid.
 */
#include "storage/jid_convert.h"

#include "storage/chat_domains.h"

#include <charconv>

namespace jwtalk {

int64_t JidToUid(const net::Jid& jid) {
  const std::string& node = jid.node();
  int64_t uid = 0;
  const auto [end, error] = std::from_chars(node.data(), node.data() + node.size(), uid);
  // The whole node must parse: "123a", an empty node and a number too large for int64_t all give
  // 0.
  if (error != std::errc() || end != node.data() + node.size()) {
    return 0;
  }
  return uid;
}

int64_t JidTextToUid(const std::string& jid_text) { return JidToUid(net::Jid(jid_text)); }

std::string UidToJidText(const std::string& uid) { return uid + "@" + ChatServerDomain(); }

net::Jid UidToJid(const std::string& uid) { return net::Jid(UidToJidText(uid)); }

std::string BareJidText(const net::Jid& jid) { return jid.BareJid().Str(); }

}  // namespace jwtalk
