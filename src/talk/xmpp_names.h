#pragma once

#include "base/service_settings.h"
#include "net/qname.h"
#include "net/xmpp_constants.h"
#include "storage/chat_domains.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace jwtalk {

// The client's XMPP vocabulary: namespace texts, qualified names and the text tables that the
// tasks map numbers through. The standard names are constants built before main() and never
// changed, so every thread reads them without a lock. Attributes have the empty namespace.

inline constexpr std::string_view kNsRoster = "jabber:iq:roster";
inline constexpr std::string_view kNsPrivacy = "jabber:iq:privacy";
inline constexpr std::string_view kNsVCard = "vcard-temp";
inline constexpr std::string_view kNsVCardUpdate = "vcard-temp:x:update";
inline constexpr std::string_view kNsNick = "http://jabber.org/protocol/nick";
inline constexpr std::string_view kNsCaps = "http://jabber.org/protocol/caps";
inline constexpr std::string_view kNsChatStates = "http://jabber.org/protocol/chatstates";
inline constexpr std::string_view kNsLegacyDelay = "jabber:x:delay";
inline constexpr std::string_view kNsDelay = "urn:xmpp:delay";
inline constexpr std::string_view kNsPing = "urn:xmpp:ping";
inline constexpr std::string_view kNsDiscoItems = "http://jabber.org/protocol/disco#items";
inline constexpr std::string_view kNsMuc = "http://jabber.org/protocol/muc";
inline constexpr std::string_view kNsMucUser = "http://jabber.org/protocol/muc#user";
inline constexpr std::string_view kNsMucAdmin = "http://jabber.org/protocol/muc#admin";
inline constexpr std::string_view kNsTalkVCard = "jw:talk:vcard";
inline constexpr std::string_view kNsFormat = "jw:format";
inline constexpr std::string_view kNsExt = "jw:ext";
// The prefix of the session ticket on the SASL success element ("jw:ticket"); the server need
// not declare it.
inline constexpr std::string_view kTicketPrefix = "jw";

// Client stanzas; "vip" and "richstatus" are this client's additions.
inline const net::QName kQnBody(net::kNsClient, "body");
inline const net::QName kQnSubject(net::kNsClient, "subject");
inline const net::QName kQnStatus(net::kNsClient, "status");
inline const net::QName kQnShow(net::kNsClient, "show");
inline const net::QName kQnPriority(net::kNsClient, "priority");
inline const net::QName kQnVip(net::kNsClient, "vip");
inline const net::QName kQnRichStatus(net::kNsClient, "richstatus");

inline const net::QName kQnJid("", "jid");
inline const net::QName kQnName("", "name");
inline const net::QName kQnSubscription("", "subscription");
inline const net::QName kQnAction("", "action");
inline const net::QName kQnValue("", "value");
inline const net::QName kQnOrder("", "order");
inline const net::QName kQnCode("", "code");
inline const net::QName kQnStamp("", "stamp");
inline const net::QName kQnNode("", "node");
inline const net::QName kQnVer("", "ver");
inline const net::QName kQnExt("", "ext");
inline const net::QName kQnOrgver("", "orgver");
inline const net::QName kQnSubver("", "subver");
inline const net::QName kQnAffiliation("", "affiliation");
inline const net::QName kQnRole("", "role");
inline const net::QName kQnNickAttr("", "nick");
inline const net::QName kQnBareError("", "error");  // a file-share decline's error element

inline const net::QName kQnRosterQuery(kNsRoster, "query");
inline const net::QName kQnRosterItem(kNsRoster, "item");
inline const net::QName kQnRosterGroup(kNsRoster, "group");

inline const net::QName kQnPrivacyQuery(kNsPrivacy, "query");
inline const net::QName kQnPrivacyList(kNsPrivacy, "list");
inline const net::QName kQnPrivacyItem(kNsPrivacy, "item");

inline const net::QName kQnVCard(kNsVCard, "vCard");
inline const net::QName kQnVCardFn(kNsVCard, "FN");
inline const net::QName kQnVCardPhoto(kNsVCard, "PHOTO");
inline const net::QName kQnVCardExtval(kNsVCard, "EXTVAL");
inline const net::QName kQnVCardBinval(kNsVCard, "BINVAL");
inline const net::QName kQnTalkVCardStatus(kNsTalkVCard, "STATUS");

inline const net::QName kQnUpdateX(kNsVCardUpdate, "x");
inline const net::QName kQnUpdatePhoto(kNsVCardUpdate, "photo");
inline const net::QName kQnUpdateExtval(kNsVCardUpdate, "EXTVAL");

inline const net::QName kQnNick(kNsNick, "nick");
inline const net::QName kQnCaps(kNsCaps, "c");
inline const net::QName kQnLegacyDelayX(kNsLegacyDelay, "x");
inline const net::QName kQnDelay(kNsDelay, "delay");
inline const net::QName kQnPing(kNsPing, "ping");

inline const net::QName kQnConflict(net::kNsStanzas, "conflict");
inline const net::QName kQnNotAllowed(net::kNsStanzas, "not-allowed");
inline const net::QName kQnRegistrationRequired(net::kNsStanzas, "registration-required");

inline const net::QName kQnDiscoItemsQuery(kNsDiscoItems, "query");
inline const net::QName kQnDiscoItem(kNsDiscoItems, "item");

inline const net::QName kQnMucX(kNsMuc, "x");
inline const net::QName kQnMucUserX(kNsMucUser, "x");
inline const net::QName kQnMucUserInvite(kNsMucUser, "invite");
inline const net::QName kQnMucUserReason(kNsMucUser, "reason");
inline const net::QName kQnMucUserItem(kNsMucUser, "item");
inline const net::QName kQnMucUserStatus(kNsMucUser, "status");
inline const net::QName kQnMucAdminQuery(kNsMucAdmin, "query");
inline const net::QName kQnMucAdminItem(kNsMucAdmin, "item");
inline const net::QName kQnMucAdminReason(kNsMucAdmin, "reason");

inline const net::QName kQnFormat(kNsFormat, "format");
inline const net::QName kQnUsrData(kNsExt, "usrdata");
// Attributes of the format element.
inline const net::QName kQnInk("", "ink");
inline const net::QName kQnHeight("", "height");
inline const net::QName kQnBold("", "bold");
inline const net::QName kQnItalic("", "italic");
inline const net::QName kQnFace("", "face");

// Text constants shared by the tasks.
inline constexpr std::string_view kStrSubscribe = "subscribe";
inline constexpr std::string_view kStrSubscribed = "subscribed";
inline constexpr std::string_view kStrUnsubscribed = "unsubscribed";
inline constexpr std::string_view kStrUnavailable = "unavailable";
inline constexpr std::string_view kStrChat = "chat";
inline constexpr std::string_view kStrGroupChat = "groupchat";
inline constexpr std::string_view kStrNormal = "normal";
inline constexpr std::string_view kStrCommon = "common";
inline constexpr std::string_view kStrBoth = "both";
inline constexpr std::string_view kStrRemove = "remove";
inline constexpr std::string_view kStrNone = "none";
inline constexpr std::string_view kStrVoiceFeature = "voice-v1";
inline constexpr std::string_view kStrShareFeature = "share-v1";
// The two kinds of notification removal.
inline constexpr std::string_view kStrRemoveById = "removebyid";
inline constexpr std::string_view kStrRemoveBySource = "removebysource";
// The tags that an application notice's markup may use.
inline constexpr std::array<std::string_view, 14> kNoticeMarkupTags = {
    "h1", "h2", "h3", "h4", "h5", "h6", "img", "b", "i", "font", "p", "br", "a", "pre"};

// Unqualified attributes of the feed exchanges ("id" and "type" are net::kQnId, net::kQnType).
inline const net::QName kQnBegin("", "begin");
inline const net::QName kQnEnd("", "end");
inline const net::QName kQnStypeAttr("", "stype");
inline const net::QName kQnActor("", "actor");
inline const net::QName kQnResourceAttr("", "resource");
inline const net::QName kQnCount("", "count");

// The local names of a feed item's own elements, all in the feed namespace (FeedItemName()).
inline constexpr std::array<std::string_view, 82> kFeedItemNames = {
    "id",           "aid",          "pid",         "owner",        "actor",
    "time",         "type",         "typen",       "stype",        "stypen",
    "stypei",       "re",           "resource",    "share_type",   "biz",
    "from",         "name",         "share",       "album",        "shared_link",
    "music",        "blog",         "status",      "web",          "raw",
    "video",        "photo",        "photo1",      "photo2",       "photo3",
    "photo4",       "photo5",       "photo6",      "photo7",       "photo8",
    "photo9",       "photo10",      "photo11",     "photo12",      "user",
    "thread",       "fID",          "count",       "commentcount", "likescount",
    "fromname",     "url",          "title",       "singer",       "digest",
    "eurl",         "image",        "bigImage",    "f",            "link",
    "reply",        "rid",          "ui",          "tpl",          "dID",
    "blogID",       "src",          "src2",        "icon",         "reply_tpl",
    "feed2reply_tpl", "likes",      "likes_link",  "played",       "played_link",
    "updated",      "updated_link", "changed",     "changed_link", "befriend",
    "befriend_link", "query",       "xfeed",       "resid",        "ownerid",
    "replyid",      "content"};

// Chat states 1 to 5 by number; ChatStateName(n) for 1..5, ChatStateFromName() -1 when the
// name is not one of them.
[[nodiscard]] std::string_view ChatStateName(int32_t state);
[[nodiscard]] int32_t ChatStateFromName(std::string_view name);

// Group-chat affiliations: 0 none, 1 owner, 2 admin, 3 member, 4 outcast, 5 "empty" (also
// what any other text reads as). Roles: 0 none, 1 moderator, 2 participant, 3 visitor, 4 any
// other text.
inline constexpr int32_t kAffiliationOther = 5;
inline constexpr int32_t kRoleOther = 4;
[[nodiscard]] std::string_view AffiliationName(int32_t affiliation);  // out of range: "empty"
[[nodiscard]] int32_t AffiliationFromName(std::string_view name);
[[nodiscard]] int32_t RoleFromName(std::string_view name);

// The prefix of the service's own namespaces and the group-chat domain as the service settings
// give them; where those leave them empty, an http URI on the chat domain and "conference."
// followed by the chat domain.
[[nodiscard]] std::string DefaultServiceNamespacePrefix();
[[nodiscard]] std::string DefaultGroupChatDomain();
// The service settings' application-notice domain, or "appnotice." + the chat domain.
[[nodiscard]] std::string DefaultAppNoticeDomain();

// Where the service's own names live. A setting: start-up publishes the configured values on
// the UI thread before any talk thread starts, as one snapshot that is never changed again;
// after that every thread only reads it. The feed records print their content in the feed
// namespace made from this prefix.
struct XmppServiceSettings {
  std::string namespace_prefix = DefaultServiceNamespacePrefix();  // no trailing slash
  std::string group_chat_domain = DefaultGroupChatDomain();       // lists the rooms
  std::string app_notice_domain = DefaultAppNoticeDomain();       // sends app notices
};
// Publishes a new snapshot; only while no talk thread lives (asserted). Names handed out
// earlier stay valid.
void SetXmppServiceSettings(const XmppServiceSettings& settings);
[[nodiscard]] const std::string& ServiceNamespacePrefix();
[[nodiscard]] const std::string& GroupChatDomain();
[[nodiscard]] const std::string& AppNoticeDomain();

// Held by every talk thread while it lives: the settings must not be replaced under it.
class ServiceSettingsReader {
 public:
  ServiceSettingsReader();
  ~ServiceSettingsReader();
  ServiceSettingsReader(const ServiceSettingsReader&) = delete;
  ServiceSettingsReader& operator=(const ServiceSettingsReader&) = delete;
};

// The names in the service's own namespaces, built from ServiceNamespacePrefix().
struct ServiceNames {
  explicit ServiceNames(const std::string& prefix);

  std::string ns_transfer;
  std::string ns_buddy_apply_count;
  std::string ns_shake;
  std::string ns_app_notice;
  std::string ns_feed;
  std::string ns_feed_reply;
  std::string ns_feed_reply_count;
  std::string ns_remove_notify;
  std::string ns_session_key;
  std::string caps_node;  // the value of the own capabilities element's "node"

  net::QName transfer_query, transfer_file;
  net::QName apply_count_query, apply_count;
  net::QName shake;
  net::QName app_notice, app_notice_id, app_notice_name, app_notice_icon, app_notice_msg;
  net::QName feed_reply_query, feed_reply;
  net::QName reply_count_query, reply_count_feedreply, reply_count_feedid;
  net::QName remove_notify_query, remove_notify_id, remove_notify_stype, remove_notify_resource;
  net::QName session_key_query, session_key;
  // The feed exchanges' names in the feed namespace.
  net::QName feed_xfeed, feed_reply_item, feed_query, feed_resid, feed_ownerid, feed_replyid,
      feed_content, feed_sharetype, feed_comment;

  // One of kFeedItemNames in the feed namespace.
  [[nodiscard]] net::QName FeedItemName(std::string_view local) const;
};
[[nodiscard]] const ServiceNames& Service();

}  // namespace jwtalk
