#pragma once

#include "base/service_settings.h"
#include "net/qname.h"
#include "net/xmpp_constants.h"
#include "storage/chat_domains.h"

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
inline constexpr std::string_view kStrCommon = "common";
inline constexpr std::string_view kStrBoth = "both";
inline constexpr std::string_view kStrRemove = "remove";
inline constexpr std::string_view kStrNone = "none";
inline constexpr std::string_view kStrVoiceFeature = "voice-v1";
inline constexpr std::string_view kStrShareFeature = "share-v1";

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

// Where the service's own names live. A setting: start-up copies the configured values in on
// the UI thread before the talk thread starts; after that both threads only read them. The
// feed records print their content in the feed namespace made from this prefix.
struct XmppServiceSettings {
  std::string namespace_prefix = jwbase::GetServiceSettings().namespace_prefix;  // no "/" at end
  std::string group_chat_domain = jwbase::GetServiceSettings().group_chat_domain;  // the rooms
};
void SetXmppServiceSettings(const XmppServiceSettings& settings);  // before the talk thread runs
[[nodiscard]] const std::string& ServiceNamespacePrefix();
[[nodiscard]] const std::string& GroupChatDomain();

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
  net::QName session_key_query, session_key;
  net::QName feed_xfeed, feed_resid, feed_ownerid, feed_sharetype, feed_comment;
};
[[nodiscard]] const ServiceNames& Service();

}  // namespace jwtalk
