#pragma once

#include "base/secret_string.h"
#include "base/service_settings.h"

#include <string>
#include <string_view>

namespace appdata {

// Names of the usage-statistics parameters, as the statistics server reads them.
namespace UsageReportKeys {
inline constexpr std::string_view kIp = "ip";
inline constexpr std::string_view kProductName = "productname";
inline constexpr std::string_view kTypeId = "typeid";
inline constexpr std::string_view kMac = "mac";
inline constexpr std::string_view kVersion = "Version";
inline constexpr std::string_view kSubVer = "subver";
inline constexpr std::string_view kAutoRun = "autorun";
inline constexpr std::string_view kQuit = "quit";
inline constexpr std::string_view kStartTime = "starttime";
inline constexpr std::string_view kProgramStart = "programstart";
inline constexpr std::string_view kAccessToken = "accesstoken";
inline constexpr std::string_view kExchangeToken = "exchangetoken";
inline constexpr std::string_view kAccessTokenErr = "accesstokenerr";
inline constexpr std::string_view kAccessNavError = "accessnaverror";
inline constexpr std::string_view kExchangeTokenErr = "exchangetokenerr";
inline constexpr std::string_view kChatLoginSuccess = "chatloginsuccess";
inline constexpr std::string_view kChatLoginError = "chatloginerror";
inline constexpr std::string_view kLoginId = "loginid";
inline constexpr std::string_view kLogon = "logon";
inline constexpr std::string_view kLogonAccount = "logonaccount";
inline constexpr std::string_view kFeedReply = "feedreply";
inline constexpr std::string_view kChat = "chat";
inline constexpr std::string_view kOpenFeedWindow = "openfeedwindow";
inline constexpr std::string_view kOpenFeedWindowType = "openfeedwindowtype";
inline constexpr std::string_view kApiErrorCode = "apierrorcode";
inline constexpr std::string_view kLoginButNoOAuth = "loginbutnooauth";
inline constexpr std::string_view kOAuthRead = "oauth_read";
inline constexpr std::string_view kOAuthWrite = "oauth_write";
}  // namespace UsageReportKeys

// The client's identity towards the service and the FQL queries that load the user's own
// profile, friends, friend lists, subscriptions, pages and news feed.
namespace AppConstants {
// The program's folder under the user's application-data directory, and the product name.
inline constexpr std::string_view AppName = "Zarn";

inline constexpr std::string_view FqlMyInfo =
    "SELECT uid,username,name,pic_small,pic_big,pic_square,pic,profile_url from user where uid = "
    "me()";
inline constexpr std::string_view FqlFriendLists =
    "SELECT flid, owner, name,type FROM friendlist WHERE owner=me()";
inline constexpr std::string_view FqlFriends =
    "SELECT uid,username,name,pic_small,pic_big,pic_square,pic,profile_url from user where uid in "
    "(SELECT uid2 FROM friend WHERE uid1 = me())";
inline constexpr std::string_view FqlFriendListMembers =
    "SELECT uid, flid FROM friendlist_member WHERE flid IN (SELECT flid FROM friendlist WHERE "
    "owner=me())";
inline constexpr std::string_view FqlSubscriptions =
    "SELECT uid,username,name,pic_small,pic_big,pic_square,pic,profile_url from user where uid in "
    "(select subscribed_id from subscription where subscriber_id = me())";
inline constexpr std::string_view FqlPages =
    "SELECT page_id,username,name,pic_small,pic_big,pic_square,pic,page_url from page where "
    "page_id IN (select page_id from page_fan where uid = me())";
// Ends in a blank; the news-feed queries append " FROM stream WHERE post_id IN (...".
inline constexpr std::string_view FqlStreamColumns =
    "SELECT post_id,viewer_id,app_id,source_id,updated_time,created_time,filter_key,attribution,"
    "actor_id,target_id,message,app_data,action_links,attachment,impressions,comments,likes,"
    "share_count,place,privacy,permalink,xid,tagged_ids,message_tags,description,description_"
    "tags,type ";

// The permissions that the OAuth dialog asks for.
inline constexpr std::string_view OAuthScope =
    "user_likes,friends_likes,user_notes,friends_notes,user_photos,friends_photos,user_status,"
    "friends_status,user_videos,friends_videos,email,read_friendlists,read_mailbox,read_"
    "requests,read_stream,xmpp_login,manage_friendlists,manage_notifications,user_online_"
    "presence,friends_online_presence,publish_stream,publish_actions,status_update,share_item";
}  // namespace AppConstants

// The client's registration with the service: a view of the service settings, whose defaults
// it takes. The secret is never logged or shown.
struct AppRegistration {
  std::string app_id = jwbase::ServiceSettings().app_id;  // 15 decimal digits
  jwbase::SecretString app_secret = jwbase::ServiceSettings().app_secret;
  std::string web_host = jwbase::ServiceSettings().web_host;  // the service's web host
};

// A copy of the current registration, read from the service settings; safe from any thread.
// Setting it changes those three service settings.
[[nodiscard]] AppRegistration GetAppRegistration();
void SetAppRegistration(AppRegistration registration);

// The address of the service's OAuth dialog for the current registration: its application id,
// the desktop log-in redirect on the same web host, a token response and the permissions above.
[[nodiscard]] std::string OAuthDialogUrl();

// The product value under which the saved-account store keeps this program's accounts.
[[nodiscard]] std::string UserAccountProduct();

}  // namespace appdata
