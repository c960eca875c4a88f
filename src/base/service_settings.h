#pragma once

#include "base/secret_string.h"

#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace jwbase {

// Every address, host, port, key and identifier of the outside services, in one record. Start-up
// fills it from the "service." keys of the application configuration (the README lists them);
// until then, and for every key that is not configured, the defaults below hold. Secrets print
// as "***" and are never logged.
struct ServiceSettings {
  // Chat: JIDs are uid + "@" + chat_domain; the log-in dials xmpp_host:xmpp_port, and the
  // fall-backs of the log-in resolve the chat domain itself.
  std::string chat_domain = "chat.zarn.im";
  std::string xmpp_host = "chat.zarn.im";
  int xmpp_port = 5222;
  // The port of the service's own HTTP proxy ("proxy." + chat_domain), the log-in's last resort.
  int chat_proxy_port = 80;
  std::string group_chat_domain;  // lists the rooms; empty: "conference." + chat_domain
  std::string feed_domain;        // sends the feed's messages; empty: "feed." + chat_domain
  std::string app_notice_domain;  // sends application notices; empty: "appnotice." + chat_domain
  std::string namespace_prefix;   // the service's own names; empty: "http://" + chat_domain
  // The social network's web site: profile pages are web_root + the decimal user id.
  std::string web_root = "http://www.social.example/";  // ends in "/"
  std::string web_host = "www.social.example";          // host of the OAuth dialog
  std::string cookie_domain = "social.example";         // cookies removed at log-out
  // The chat service's gadget host, with its scheme: the ticketed redirects ("/redirects") that
  // sign the user in to the web site, and the online notepad. https: the address carries the
  // ticket and its digest.
  std::string gadget_host = "https://gadget.chat.zarn.im";
  // Requests to this web domain (or its sub-domains) carry the product site's Referer.
  std::string social_web_domain = "social.example.com";
  // The client's registration: the application id (15 decimal digits) and its secret.
  std::string app_id = "291735480163920";
  SecretString app_secret{"7c2b9a06e1d84f35b0a7c6e2d9f41b58"};
  std::string graph_api = "https://graph.social.example/";  // Graph API and FQL, ends in "/"
  // The REST API: log-in and call addresses, version, key and the secret that signs calls.
  std::string rest_login = "https://api.social.example/CL.do";  // https: digests and keys
  std::string rest_api = "https://api.social.example/restserver.do";
  std::string rest_version = "1.0";
  std::string rest_api_key = "3d8e6b1c7a2f09e4c5b8d0a6e7f13c92";
  SecretString rest_secret{"b6f0d2a9c4e81735e9a0c3f6b2d48e71"};
  // The site's legacy pages that stories link to: status, blog entry, photo and share pages.
  std::string status_host = "http://status.social.example";
  std::string blog_host = "http://blog.social.example";
  std::string photo_host = "http://photo.social.example";
  std::string share_host = "http://share.social.example";
  // Pages the client reads.
  std::string hovercard_page = "http://www.social.example/ajax/hovercard/user.php";
  // The user's own applications, as the application centre lists them for its page.
  std::string app_list_page = "https://www.social.example/ajax/appcenter/my";
  std::string directory_page = "http://www.social.example/directory";
  // The applications tab's page of recommended applications, on the product's own site.
  std::string app_recommend_page = "http://www.zarn.example/apps/recommend";
  // The main panel's bottom links: people the user may know, and browsing people to befriend.
  std::string friend_suggestion_page = "http://friend.social.example/myrelationperson.do";
  std::string people_browse_page = "http://browse.social.example/os.do";
  // The page that sends a gift to a user: "?fid=" and the decimal user id follow.
  std::string gift_page = "http://www.social.example/send.do";
  // The product family's picture host, with its scheme: fixed pictures such as the video
  // panel's play button ("/imgpro/media/p_btn.gif").
  std::string picture_host = "http://img.social.example";
  // The product's static pages and files, with its scheme: the note page's style sheets and
  // script and the note's video and audio players.
  std::string resource_host = "https://res.social.example";
  // The product's own servers.
  std::string product_site = "http://www.zarn.example";  // the Referer is its feedback page
  std::string stat_server = "https://stat.zarn.example/upload";
  std::string perf_report_endpoint = "https://report.zarn.example/alert";
  // The update server's base address, https only, ending in "/": the manifests are below it.
  std::string update_server = "https://update.zarn.example/";
  // The Ed25519 public key (base64 of its 32 bytes) that signs manifests and packages; empty:
  // no update is fetched or applied.
  std::string update_public_key;
  std::string skin_sync = "https://update.zarn.example/skins";
  // Appended to a usage-statistics report before it is signed; shared with the server.
  SecretString stat_signing_key{"zr7k"};
  // Mixed into the hash of the network adapters' identifiers before it is reported.
  SecretString adapter_id_salt{"zarn-adapter-id-v1"};
  // Peer-to-peer transfers: the STUN server (port 3478) that finds the public address, and the
  // one local address to offer candidates on. Empty: no STUN, and every interface.
  std::string peer_helper_host;
  std::string peer_local_address;
  // PEM file of authorities that TLS trusts beside the system store; empty: the system's only.
  std::string ca_bundle;
};

// The configuration key of each setting (below "service."), with its member.
struct ServiceSettingField {
  const char* key;
  std::variant<std::string ServiceSettings::*, int ServiceSettings::*,
               SecretString ServiceSettings::*>
      member;
};
[[nodiscard]] const std::vector<ServiceSettingField>& ServiceSettingFields();

// One "key = value" line per setting, secrets as "***".
std::ostream& operator<<(std::ostream& out, const ServiceSettings& settings);

// A copy of the current settings; safe from any thread.
[[nodiscard]] ServiceSettings GetServiceSettings();
void SetServiceSettings(ServiceSettings settings);

}  // namespace jwbase
