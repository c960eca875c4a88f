/*
 * Gives the story views one object for the Client's services, drawn partly from the Client and
 * partly from process-wide instances such as FBUserConfigInfo and StatusWndMgr. It also acts as
 * the head control client and returns itself for that role. Share dialogs come from the window
 * manager noted by ClientFeedHost, so both the Client and that host must outlive this object.
 */
#include "app/client_feed_views_client.h"

#include "app/client.h"
#include "app/client_feed_host.h"
#include "feed/feed_story_window_manager.h"
#include "mainwnd/forward_text.h"
#include "mainwnd/status_wnd_mgr.h"
#include "social/fb_user_config_info.h"
#include "social/feed.h"

namespace jwtalk {

contacts::ContactsClient& ClientFeedViewsClient::GetContactsClient() {
  return client_.GetContactsClient();
}

jwbase::SecretString ClientFeedViewsClient::GetAccessToken() const {
  return jwbase::SecretString(kerv::FBUserConfigInfo::Instance().GetAccessToken());
}

int ClientFeedViewsClient::OpenTalkToLink(const std::vector<std::string>& parts) {
  return client_.OpenTalkToLink(parts);
}

// A status is forwarded as the forward window prefills it.
std::string ClientFeedViewsClient::MakeRepostText(const Feed& feed) {
  return MakeForwardText(feed);
}

void ClientFeedViewsClient::ShowForwardWindow(const Feed& feed) {
  StatusWndMgr::Instance().ShowRepubWindow(feed);
}

std::shared_ptr<jwapi::RestClient> ClientFeedViewsClient::GetRestClient() {
  return client_.rest_client();
}

jwbase::ThreadPool& ClientFeedViewsClient::GetThreadPool() { return client_.small_pool(); }

// Null until the host has made a window manager. The dialogs belong to that manager, so the
// pointer must not be kept beyond its life.
FeedShareWindows* ClientFeedViewsClient::ShareWindows() {
  FeedStoryWindowManager* windows = host_.feed_windows();
  return windows != nullptr ? &windows->share_windows() : nullptr;
}

jwbase::CachedHeadDownloader& ClientFeedViewsClient::GetHeadDownloader(int size) {
  return client_.GetHeadDownloader(size);
}

std::string ClientFeedViewsClient::MakeTicketRedirectUrl(const std::string& url) {
  return client_.MakeTicketRedirectUrl(url);
}

}  // namespace jwtalk
