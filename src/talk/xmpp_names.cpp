#include "talk/xmpp_names.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <memory>
#include <vector>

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

// One published state of the service's names. Snapshots are never freed: a name handed out
// from an earlier one stays valid.
struct Vocabulary {
  explicit Vocabulary(const XmppServiceSettings& s) : settings(s), names(s.namespace_prefix) {}
  const XmppServiceSettings settings;
  const ServiceNames names;
};

std::atomic<int> live_readers{0};

// Every snapshot published so far, the current one last. Changed only by
// SetXmppServiceSettings, which runs while no talk thread lives.
std::vector<std::unique_ptr<const Vocabulary>>& Published() {
  static std::vector<std::unique_ptr<const Vocabulary>> published;
  return published;
}

std::atomic<const Vocabulary*>& Current() {
  static std::atomic<const Vocabulary*> current{[] {
    Published().push_back(std::make_unique<const Vocabulary>(XmppServiceSettings{}));
    return Published().back().get();
  }()};
  return current;
}

const Vocabulary& Snapshot() { return *Current().load(std::memory_order_acquire); }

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
      app_notice(ns_app_notice, "app"),
      app_notice_id(ns_app_notice, "id"),
      app_notice_name(ns_app_notice, "name"),
      app_notice_icon(ns_app_notice, "icon"),
      app_notice_msg(ns_app_notice, "msg"),
      feed_reply_query(ns_feed_reply, "query"),
      feed_reply(ns_feed_reply, "feedreply"),
      reply_count_query(ns_feed_reply_count, "query"),
      reply_count_feedreply(ns_feed_reply_count, "feedreply"),
      reply_count_feedid(ns_feed_reply_count, "feedid"),
      remove_notify_query(ns_remove_notify, "query"),
      remove_notify_id(ns_remove_notify, "notifyid"),
      remove_notify_stype(ns_remove_notify, "stype"),
      remove_notify_resource(ns_remove_notify, "resource"),
      session_key_query(ns_session_key, "query"),
      session_key(ns_session_key, "sessionkey"),
      feed_xfeed(ns_feed, "xfeed"),
      feed_reply_item(ns_feed, "reply"),
      feed_query(ns_feed, "query"),
      feed_resid(ns_feed, "resid"),
      feed_ownerid(ns_feed, "ownerid"),
      feed_replyid(ns_feed, "replyid"),
      feed_content(ns_feed, "content"),
      feed_sharetype(ns_feed, "sharetype"),
      feed_comment(ns_feed, "comment") {}

net::QName ServiceNames::FeedItemName(std::string_view local) const {
  assert(std::find(kFeedItemNames.begin(), kFeedItemNames.end(), local) != kFeedItemNames.end());
  return net::QName(ns_feed, local);
}

std::string DefaultServiceNamespacePrefix() {
  const std::string configured = jwbase::GetServiceSettings().namespace_prefix;
  return configured.empty() ? "http://" + ChatServerDomain() : configured;
}

std::string DefaultGroupChatDomain() {
  const std::string configured = jwbase::GetServiceSettings().group_chat_domain;
  return configured.empty() ? "conference." + ChatServerDomain() : configured;
}

std::string DefaultAppNoticeDomain() {
  const std::string configured = jwbase::GetServiceSettings().app_notice_domain;
  return configured.empty() ? "appnotice." + ChatServerDomain() : configured;
}

void SetXmppServiceSettings(const XmppServiceSettings& settings) {
  assert(live_readers.load() == 0 && "the service's names change only while no talk thread runs");
  (void)Current();  // the defaults come first
  Published().push_back(std::make_unique<const Vocabulary>(settings));
  Current().store(Published().back().get(), std::memory_order_release);
}

ServiceSettingsReader::ServiceSettingsReader() { live_readers.fetch_add(1); }
ServiceSettingsReader::~ServiceSettingsReader() { live_readers.fetch_sub(1); }

const std::string& ServiceNamespacePrefix() { return Snapshot().settings.namespace_prefix; }
const std::string& GroupChatDomain() { return Snapshot().settings.group_chat_domain; }
const std::string& AppNoticeDomain() { return Snapshot().settings.app_notice_domain; }
const ServiceNames& Service() { return Snapshot().names; }

}  // namespace jwtalk
