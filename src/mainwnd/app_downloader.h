#pragma once

#include "mainwnd/app_entrance.h"
#include "net/sigslot.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace jwbase {
class AsyncHttpRequest;
}

namespace jwtalk {

// The user's own applications, downloaded from the application centre (the setting
// "app_list_page") as the signed-in user: the access token goes in an Authorization header,
// over https only. A list stays for 100 hours unless a refresh forces a new download; timed
// starts that run carry over to the new list. UI thread; the download completes on it.
class AppDownloader : public sigslot::has_slots<> {
 public:
  enum State { kIdle = 0, kDownloading = 1, kReady = 2 };
  static constexpr std::uint32_t kListLifetimeMs = 360000000;  // 100 hours

  // `open` opens an application's page in the user's web browser.
  explicit AppDownloader(std::function<void(const std::string& link)> open);
  ~AppDownloader() override;
  AppDownloader(const AppDownloader&) = delete;
  AppDownloader& operator=(const AppDownloader&) = delete;

  // After every download that succeeded, and when a refresh has emptied the list.
  sigslot::signal0<> SigListReady;

  // Starts a download unless one runs or, without `force`, a list younger than 100 hours is
  // there. A forced one empties the list first.
  void Request(bool force);
  // The signed-in user's id (the chat node, "-" and the web id, or the web id) and the chat
  // service's ticket; two empty texts sign off: the list goes and the state is idle.
  void SetUser(const std::string& uid, const std::string& ticket);

  [[nodiscard]] std::vector<AppEntrance>& GetApps() { return apps_; }
  [[nodiscard]] const std::vector<AppEntrance>& GetApps() const { return apps_; }
  [[nodiscard]] int GetState() const { return state_; }

 private:
  void StartDownload();
  void OnDownloaded(int status, const std::string& body);

  std::function<void(const std::string& link)> open_;
  int state_ = kIdle;
  std::uint32_t ready_time_ = 0;
  std::vector<AppEntrance> apps_;
  // Timed starts of the list a forced download emptied, until the new list takes them over.
  // A list: the countdowns' steps keep their entrances' places.
  std::list<AppEntrance> carried_;
  std::string web_id_;  // the user's plain web id, as the site's own requests send it
  jwbase::AsyncHttpRequest* request_ = nullptr;  // the running download; frees itself
  bool refused_logged_ = false;
};

}  // namespace jwtalk
