#include "talk/xmpp_names.h"

#include <array>

namespace jwtalk {
namespace {

constexpr std::array<std::string_view, 5> kChatStates = {"composing", "paused", "active",
                                                         "inactive", "gone"};
constexpr std::array<std::string_view, 6> kAffiliations = {"none",   "owner",   "admin",
                                                           "member", "outcast", "empty"};
constexpr std::array<std::string_view, 4> kRoles = {"none", "moderator", "participant", "visitor"};

template <std::size_t N>
int32_t IndexOf(const std::array<std::string_view, N>& table, std::string_view name,
                int32_t missing) {
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i] == name) {
      return static_cast<int32_t>(i);
    }
  }
  return missing;
}

XmppServiceSettings& Settings() {
  static XmppServiceSettings settings;
  return settings;
}

ServiceNames& MutableService() {
  static ServiceNames names(Settings().namespace_prefix);
  return names;
}

}  // namespace

std::string_view ChatStateName(int32_t state) {
  if (state < 1 || state > static_cast<int32_t>(kChatStates.size())) {
    return {};
  }
  return kChatStates[state - 1];
}

int32_t ChatStateFromName(std::string_view name) {
  const int32_t index = IndexOf(kChatStates, name, -1);
  return index < 0 ? -1 : index + 1;
}

std::string_view AffiliationName(int32_t affiliation) {
  if (affiliation < 0 || affiliation >= static_cast<int32_t>(kAffiliations.size())) {
    return kAffiliations[kAffiliationOther];
  }
  return kAffiliations[affiliation];
}

int32_t AffiliationFromName(std::string_view name) {
  // "empty" is what a request sends for "any other"; read back it is "other" all the same.
  return IndexOf(kAffiliations, name, kAffiliationOther);
}

int32_t RoleFromName(std::string_view name) { return IndexOf(kRoles, name, kRoleOther); }

ServiceNames::ServiceNames(const std::string& prefix)
    : ns_transfer(prefix + "/transfer"),
      ns_buddy_apply_count(prefix + "/buddyapplycount"),
      ns_shake(prefix + "/shake"),
      ns_app_notice(prefix + "/appnotice"),
      ns_feed(prefix + "/xfeed"),
      ns_feed_reply(prefix + "/xfeed/reply"),
      ns_feed_reply_count(prefix + "/xfeed/replycount"),
      ns_remove_notify(prefix + "/removenotify"),
      ns_session_key(prefix + "/getsessionkey"),
      caps_node(prefix + "/xmpp/client/caps"),
      transfer_query(ns_transfer, "query"),
      transfer_file(ns_transfer, "file"),
      apply_count_query(ns_buddy_apply_count, "query"),
      apply_count(ns_buddy_apply_count, "applycount"),
      shake(ns_shake, "shake"),
      session_key_query(ns_session_key, "query"),
      session_key(ns_session_key, "sessionkey"),
      feed_xfeed(ns_feed, "xfeed"),
      feed_resid(ns_feed, "resid"),
      feed_ownerid(ns_feed, "ownerid"),
      feed_sharetype(ns_feed, "sharetype"),
      feed_comment(ns_feed, "comment") {}

void SetXmppServiceSettings(const XmppServiceSettings& settings) {
  Settings() = settings;
  MutableService() = ServiceNames(settings.namespace_prefix);
}

const std::string& ServiceNamespacePrefix() { return Settings().namespace_prefix; }
const std::string& GroupChatDomain() { return Settings().group_chat_domain; }
const ServiceNames& Service() { return MutableService(); }

}  // namespace jwtalk
