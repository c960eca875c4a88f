/*
 * Adapts the application downloader to the list port that the Client uses. Requests and user data
 * go down to the downloader; its ready signal comes back up as the one finished callback.
 */
#include "app/app_list_link.h"

#include "app/client.h"
#include "mainwnd/app_downloader.h"

namespace jwtalk {

namespace {

class AppDownloaderList final : public AppListPort, public sigslot::has_slots<> {
 public:
  // The lambda keeps a reference, so the Client must outlive this object.
  explicit AppDownloaderList(Client& client)
      : downloader_([&client](const std::string& link) { client.OpenWebPage(link); }) {
    downloader_.SigListReady.connect(this, &AppDownloaderList::OnListReady);
  }

  void Request(bool force) override { downloader_.Request(force); }
  void SetUser(const std::string& uid, const std::string& ticket) override {
    downloader_.SetUser(uid, ticket);
  }
  [[nodiscard]] std::vector<AppListEntry> GetApps() const override {
    std::vector<AppListEntry> apps;
    for (const AppEntrance& app : downloader_.GetApps()) {
      apps.push_back({app.name, app.link});
    }
    return apps;
  }
  [[nodiscard]] State GetState() const override {
    // A plain cast: both enumerations must keep the same values for the same states.
    return static_cast<State>(downloader_.GetState());
  }
  void SetFinishedCallback(std::function<void()> finished) override {
    finished_ = std::move(finished);
  }
  [[nodiscard]] AppDownloader* Downloader() override { return &downloader_; }

 private:
  void OnListReady() {
    // Without a callback the signal is dropped, so set it before calling Request.
    if (finished_) {
      finished_();
    }
  }

  AppDownloader downloader_;
  std::function<void()> finished_;
};

}  // namespace

std::unique_ptr<AppListPort> MakeAppList(Client& client) {
  return std::make_unique<AppDownloaderList>(client);
}

}  // namespace jwtalk
