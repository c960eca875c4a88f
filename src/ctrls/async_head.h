#pragma once

#include "ctrls/async_image.h"

#include <cstdint>
#include <functional>
#include <string>

namespace jwbase {
class CachedHeadDownloader;
}

namespace jwtalk {

// What a head picture needs of the application core; the Client implements it.
class HeadCtrlClient {
 public:
  // The head-image downloader for pictures of `size` pixels.
  [[nodiscard]] virtual jwbase::CachedHeadDownloader& GetHeadDownloader(int size) = 0;
  // `url` behind the log-in ticket redirect; the result carries the ticket: never log or show
  // it.
  [[nodiscard]] virtual std::string MakeTicketRedirectUrl(const std::string& url) = 0;

 protected:
  ~HeadCtrlClient() = default;
};

// A user's head picture at one size: rounded corners, the profile page as its link, and an
// optional right-click action (which shows a hover frame and keeps the arrow). UI thread.
class AsyncHeadCtrl : public ctrls::AsyncImageCtrl {
 public:
  AsyncHeadCtrl(HeadCtrlClient& client, const std::string& uid, int size,
                QWidget* parent = nullptr);
  AsyncHeadCtrl(HeadCtrlClient& client, std::int64_t uid, int size, QWidget* parent = nullptr);

  void SetUser(HeadCtrlClient& client, const std::string& uid, int size);
  void SetRightClick(std::function<void()> action);
  [[nodiscard]] const std::string& key() const { return key_; }

  [[nodiscard]] QImage GetImage() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void UpdateCursor();

  jwbase::CachedHeadDownloader* downloader_ = nullptr;
  std::string key_;  // the user's jid text
  std::function<void()> WhenRightClick;
};

}  // namespace jwtalk
