#include "mainwnd/app_downloader.h"

#include "base/async_http_request.h"
#include "base/secret_string.h"
#include "base/service_settings.h"
#include "mainwnd/app_list_parse.h"
#include "net/logging.h"
#include "social/fb_user_config_info.h"
#include "ui/ui_clock.h"

#include <utility>

namespace jwtalk {

namespace {

// What the application centre's own page asks for the list it shows.
constexpr const char* kListQuery =
    "?sidecol=true&path=%2Fappcenter%2Fmy&sk=my&key=my&endpoint=%2Fajax%2Fappcenter%2Fmy"
    "&handled=true&__user=";

}  // namespace

AppDownloader::AppDownloader(std::function<void(const std::string&)> open)
    : open_(std::move(open)) {}

AppDownloader::~AppDownloader() {
  if (request_ != nullptr) {
    request_->Cancel();  // an auto-delete request frees itself
  }
}

void AppDownloader::Request(bool force) {
  if (state_ == kReady) {
    if (ui::TickCount() - ready_time_ < kListLifetimeMs && !force) {
      return;
    }
    // The running countdowns wait for the new list's entrances of the same applications.
    for (AppEntrance& app : apps_) {
      if (app.HasTimedStart()) {
        carried_.emplace_back(app).TakeTimedStart(app);
      }
    }
    apps_.clear();
    state_ = kIdle;
    StartDownload();
    SigListReady();  // the panel drops its rows of the old list
    return;
  }
  if (state_ == kIdle) {
    StartDownload();
  }
}

void AppDownloader::SetUser(const std::string& uid, const std::string& ticket) {
  refused_logged_ = false;
  if (uid.empty() && ticket.empty()) {
    if (request_ != nullptr) {
      request_->Cancel();
      request_ = nullptr;
    }
    state_ = kIdle;
    apps_.clear();
    carried_.clear();
    web_id_.clear();
    return;
  }
  if (uid.empty()) {
    return;
  }
  // The chat service names the user "-" and the web id; the site wants the web id.
  web_id_ = uid.starts_with('-') ? uid.substr(1) : uid;
}

void AppDownloader::StartDownload() {
  const jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  const std::string token = kerv::FBUserConfigInfo::Instance().GetAccessToken();
  if (!settings.app_list_page.starts_with("https://") || web_id_.empty() || token.empty()) {
    // The token must not travel in the clear, and without a user there is no list to ask for.
    if (!refused_logged_) {
      net::LogLine(net::LogSeverity::kWarning)
          << "application list: not downloaded (no https address, user or token)";
      refused_logged_ = true;
    }
    return;
  }
  auto* request = new jwbase::AsyncHttpRequest();
  request->SetUrl(settings.app_list_page + kListQuery + web_id_ + "&__a=1");
  request->set_use_cache(false);
  request->set_authorization(jwbase::SecretString("Bearer " + token));
  request->set_auto_delete(true);
  request->SignalComplete.connect(this, &AppDownloader::OnDownloaded);
  request_ = request;
  state_ = kDownloading;
  request->Start();
}

void AppDownloader::OnDownloaded(int status, const std::string& body) {
  request_ = nullptr;
  state_ = kIdle;
  if (status != 200) {
    net::LogLine(net::LogSeverity::kWarning) << "application list: download answered " << status;
    return;
  }
  std::vector<AppEntrance> apps;
  for (const AppListItem& item : ParseAppList(body, jwbase::GetServiceSettings().web_host)) {
    apps.emplace_back(item, open_);
  }
  // Built whole before it is stored: the entrances keep their places from here on.
  apps_ = std::move(apps);
  for (AppEntrance& app : apps_) {
    for (AppEntrance& old : carried_) {
      if (old.HasTimedStart() && old.link == app.link) {
        app.TakeTimedStart(old);
      }
    }
  }
  carried_.clear();
  state_ = kReady;
  ready_time_ = ui::TickCount();
  SigListReady();
}

}  // namespace jwtalk
