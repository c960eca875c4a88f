#pragma once

#include <string>

namespace jwtalk {

// What start-up asks of the application's controller, the Client that owns the session. AppMain
// creates it after the statistics start, runs it and deletes it once the event loop has ended.
// UI thread.
class AppClient {
 public:
  virtual ~AppClient() = default;
  // False when another instance holds the per-user lock of the companion process's user.
  [[nodiscard]] virtual bool CanAutoLogin() = 0;
  // Creates the Client's windows and starts it; it quits the event loop when the user quits.
  virtual void Run(bool program_updated, bool may_auto_login, bool com_start,
                   const std::string& login_id) = 0;
};

// The automatic update as far as start-up uses it: a downloaded update is applied before any
// window exists.
class PendingUpdate {
 public:
  virtual ~PendingUpdate() = default;
  // True when the updater program has been started, so that the application ends at once.
  [[nodiscard]] virtual bool ApplyPendingUpdate() = 0;
};

}  // namespace jwtalk
