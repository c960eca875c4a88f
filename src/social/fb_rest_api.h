#pragma once

// The counter of unseen notifications that the main panel shows and refreshes on its timer.

#include "net/sigslot.h"

#include <memory>

namespace kerv {

class AsyncFriendsLoader;

// UI thread. At most one counter request runs; a call while one runs does nothing.
class FBRestApi : public sigslot::has_slots<> {
 public:
  FBRestApi();
  ~FBRestApi() override;  // a running request is cancelled and reports nothing
  FBRestApi(const FBRestApi&) = delete;
  FBRestApi& operator=(const FBRestApi&) = delete;

  // Asks the Graph API for the account's notifications and their summary.
  void RequestNotificationCount();
  [[nodiscard]] bool IsCounting() const { return notification_request_ != nullptr; }

  // The number of unseen notifications.
  sigslot::signal1<int> SignalNotificationCount;

 private:
  void OnNotificationCount();

  std::unique_ptr<AsyncFriendsLoader> notification_request_;
};

}  // namespace kerv
