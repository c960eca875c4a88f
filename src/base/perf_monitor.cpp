/*
 * Collects named measurements in items_ and, at each timer period, moves the finished ones into
 * the query of a single HTTP request. Items finish by a second tick, by a value, or by passing
 * their time limit, which is tested only when a report asks IsDone. Calls from other threads go
 * through a Road that outlives the monitor and into its mailbox, so items_ is touched by one
 * thread and needs no lock.
 */
#include "base/perf_monitor.h"

#include "base/async_http_request.h"
#include "base/service_settings.h"
#include "base/thread_mailbox.h"
#include "base/tick_clock.h"
#include "base/url_text.h"

#include <charconv>
#include <chrono>
#include <mutex>
#include <optional>
#include <utility>

namespace jwbase {
namespace {

// The whole text must be a number: "12ms" and an empty text give nothing. The value is kept modulo
// 2^32, so "4294967297" becomes 1.
std::optional<std::uint32_t> ParseTick(const std::string& text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::string TimeMonitorItem::GetText() const {
  // Unsigned: a duration across the wrap of the 32-bit tick counter stays positive.
  return std::to_string(static_cast<std::uint32_t>(end_ - start_));
}

void TimeMonitorItem::SetText(const std::string& text) {
  const auto tick = ParseTick(text);
  if (!tick) {
    return;
  }
  if (!started_) {
    start_ = *tick;
    started_ = true;
  } else if (end_ == 0) {
    end_ = *tick;
    done_ = true;
  }
}

bool TimeMonitorItem::IsDone() {
  // A limit of 0 or less never expires. With start 1000 and limit 5000, tick 6000 is still within
  // the limit and 6001 is past it. The end is the tick of this check, so the reported time can
  // exceed the limit by up to a report period.
  if (!done_ && limit_ > 0 && ticks_() - start_ > static_cast<std::uint32_t>(limit_)) {
    done_ = true;
    end_ = ticks_();
  }
  return done_;
}

// What posters share with the monitor: the monitor while it lives, and its mailbox.
struct PerformanceMonitor::Poster::Road {
  std::mutex lock;
  PerformanceMonitor* monitor = nullptr;  // guarded by lock; null once the monitor is going
};

void PerformanceMonitor::Poster::Post(Call call) const {
  // Held across the mailbox post, so the destructor cannot free the mailbox between the test and
  // the post.
  std::lock_guard hold(road_->lock);
  if (PerformanceMonitor* monitor = road_->monitor) {
    monitor->mailbox_->Post([monitor, call = std::move(call)] { call(*monitor); });
  }
}

PerformanceMonitor::PerformanceMonitor(std::function<std::uint32_t()> ticks)
    : mailbox_(std::make_unique<ThreadMailbox>()),
      road_(std::make_shared<Poster::Road>()),
      ticks_(ticks ? std::move(ticks) : std::function<std::uint32_t()>(&TickCount)),
      timer_([this] { Report(); }) {
  road_->monitor = this;
}

PerformanceMonitor::~PerformanceMonitor() {
  {
    // Clearing the pointer first shuts out new posts; only then may the mailbox go, together with
    // queued calls that hold the raw monitor pointer.
    std::lock_guard hold(road_->lock);
    road_->monitor = nullptr;
  }
  timer_.Stop();
  mailbox_.reset();  // drops the calls still waiting, here on the monitor's own thread
}

void PerformanceMonitor::Start(int period_seconds) {
  timer_.Start(period_seconds * 1000, /*repeat=*/true);
}

void PerformanceMonitor::StartTiming(const std::string& name, const std::string& stat_id,
                                     int limit_ms) {
  // A running or finished but unreported item keeps its place, so starting the same name again
  // does not reset its start tick.
  if (items_.count(name) > 0) {
    return;
  }
  auto item = std::make_unique<TimeMonitorItem>(name, stat_id, limit_ms, ticks_);
  item->SetText(std::to_string(ticks_()));
  items_.emplace(name, std::move(item));
}

void PerformanceMonitor::StopTiming(const std::string& name) {
  if (const auto it = items_.find(name); it != items_.end()) {
    it->second->SetText(std::to_string(ticks_()));
  }
}

void PerformanceMonitor::AddValue(const std::string& name, int value, const std::string& stat_id) {
  auto item = std::make_unique<ValueMonitorItem>(name, stat_id);
  item->SetText(std::to_string(value));
  items_.emplace(name, std::move(item));  // an existing item of that name stays
}

std::string PerformanceMonitor::TakeReportUrl() {
  std::string ids;
  std::string values;
  bool first = true;
  // Both lists grow in the same pass, so the nth id belongs to the nth value: ids 12 and 15 with
  // values 340 and 1 give "?stat_id=12,15&val=340,1". Unfinished items stay for a later report.
  for (auto it = items_.begin(); it != items_.end();) {
    if (!it->second->IsDone()) {
      ++it;
      continue;
    }
    if (!first) {
      ids += ",";
      values += ",";
    }
    first = false;
    ids += UrlEncode(it->second->stat_id());
    values += UrlEncode(it->second->GetText());
    it = items_.erase(it);
  }
  std::string url =
      GetServiceSettings().perf_report_endpoint + "?stat_id=" + ids + "&val=" + values;
  for (const auto& [key, value] : extra_) {
    url += "&" + UrlEncode(key) + "=" + UrlEncode(value);
  }
  return url;
}

void PerformanceMonitor::Report() {
  if (items_.empty()) {
    return;
  }
  // The items are already gone from items_ when the request starts, so a failed request does not
  // send them again.
  const std::string url = TakeReportUrl();
  auto* request = new AsyncHttpRequest();  // frees itself: auto-delete
  if (keeper_ != nullptr) {
    request->UseKeeperForTesting(keeper_);
  }
  request->SetUrl(url);
  request->set_use_cache(false);
  request->set_auto_delete(true);
  request->Start();
}

PerformanceMonitor* GetPerformanceMonitor() {
  // Built once, on the first call. That call should come from the GUI thread, because the mailbox
  // belongs to the thread that creates it.
  static const std::unique_ptr<PerformanceMonitor> monitor = [] {
    const auto reading = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    return IsSampledForMonitoring(reading) ? std::make_unique<PerformanceMonitor>() : nullptr;
  }();
  return monitor.get();
}

}  // namespace jwbase
