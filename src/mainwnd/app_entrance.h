#pragma once

#include "net/sigslot.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace jwtalk {

struct AppListItem;

// One application of the user's list: its name, page and icon, the node of the applications
// panel's row that shows it, and a timed start that opens the page by itself. The times are the
// user interface's 32-bit tick (ui::TickCount), whose wrap the countdown's unsigned arithmetic
// survives. UI thread.
class AppEntrance {
 public:
  static constexpr int kStepMs = 10000;  // one step of the countdown
  static constexpr std::uint32_t kMinuteMs = 60000;

  // `open` opens a link in the user's web browser.
  AppEntrance(const AppListItem& item, std::function<void(const std::string& link)> open);
  // A copy takes the node and the texts, never the timed start.
  AppEntrance(const AppEntrance& other);
  AppEntrance& operator=(const AppEntrance&) = delete;
  ~AppEntrance();

  // Minutes left of the timed start; 0 when it has none running.
  sigslot::signal1<unsigned> SigMinutesLeft;

  void Open() const;
  // A delay in ms starts the countdown afresh (replacing a running one); 0 drops it.
  void SetTimedStart(std::uint32_t delay_ms, bool repeat);
  // One step of the countdown: opens the page once the delay has passed, else reports the
  // minutes left.
  void OnTimer();
  // Takes over the running countdown of `other` (the same application in an older list).
  void TakeTimedStart(AppEntrance& other);
  [[nodiscard]] bool HasTimedStart() const { return timer_ != nullptr; }

  int node = -1;
  std::string name;
  std::string link;
  std::string icon;

 private:
  struct TimedStart {
    std::uint32_t start = 0;
    std::uint32_t delay = 0;  // 0 once a one-time start has fired
    bool repeat = false;
    QObject steps;  // owns the pending 10-second step
  };

  void ArmStep();
  void DropTimedStart();

  std::function<void(const std::string& link)> open_;
  std::unique_ptr<TimedStart> timer_;
};

}  // namespace jwtalk
