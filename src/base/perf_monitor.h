#pragma once

#include "base/gui_timer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace jwbase {

class HttpKeeper;

// One measurement of the performance monitor.
class MonitorItem {
 public:
  MonitorItem(std::string name, std::string stat_id)
      : name_(std::move(name)), stat_id_(std::move(stat_id)) {}
  virtual ~MonitorItem() = default;

  [[nodiscard]] virtual std::string GetText() const = 0;
  virtual void SetText(const std::string& text) = 0;
  [[nodiscard]] virtual bool IsDone() { return done_; }

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] const std::string& stat_id() const { return stat_id_; }

 protected:
  std::string name_;
  std::string stat_id_;
  bool done_ = false;
};

// A value known at once.
class ValueMonitorItem final : public MonitorItem {
 public:
  using MonitorItem::MonitorItem;
  [[nodiscard]] std::string GetText() const override { return value_; }
  void SetText(const std::string& text) override {
    value_ = text;
    done_ = true;
  }

 private:
  std::string value_;
};

// A duration: the first SetText gives the start tick, the second the end. With a limit, an
// operation that takes longer is done with the time waited so far.
class TimeMonitorItem final : public MonitorItem {
 public:
  TimeMonitorItem(std::string name, std::string stat_id, int limit_ms,
                  std::function<std::uint32_t()> ticks)
      : MonitorItem(std::move(name), std::move(stat_id)),
        limit_(limit_ms),
        ticks_(std::move(ticks)) {}
  [[nodiscard]] std::string GetText() const override;
  void SetText(const std::string& text) override;
  [[nodiscard]] bool IsDone() override;

 private:
  std::uint32_t start_ = 0;
  std::uint32_t end_ = 0;
  int limit_;
  std::function<std::uint32_t()> ticks_;
  bool started_ = false;
};

class ThreadMailbox;

// Times chosen operations in a sample of the installed clients and sends the finished
// measurements to the configured report address every period. GUI thread only; other threads
// post their calls to it through a Poster.
class PerformanceMonitor {
 public:
  using Call = std::function<void(PerformanceMonitor&)>;

  // The road to the monitor from any thread: a posted call runs on the monitor's thread, in
  // posting order, and is dropped once the monitor is gone (also when it was posted before).
  class Poster {
   public:
    void Post(Call call) const;

   private:
    friend class PerformanceMonitor;
    struct Road;
    explicit Poster(std::shared_ptr<Road> road) : road_(std::move(road)) {}
    std::shared_ptr<Road> road_;
  };

  explicit PerformanceMonitor(std::function<std::uint32_t()> ticks = {});
  ~PerformanceMonitor();
  PerformanceMonitor(const PerformanceMonitor&) = delete;
  PerformanceMonitor& operator=(const PerformanceMonitor&) = delete;

  void Start(int period_seconds);
  void SetParam(const std::string& key, const std::string& value) { extra_[key] = value; }
  void StartTiming(const std::string& name, const std::string& stat_id, int limit_ms);
  void StopTiming(const std::string& name);
  void AddValue(const std::string& name, int value, const std::string& stat_id);
  void Remove(const std::string& name) { items_.erase(name); }

  // Sends the finished items (when there are items at all) and forgets them.
  void Report();

  // The report address for the finished items, which are taken out; the endpoint is the
  // configured one, every value URL-encoded.
  [[nodiscard]] std::string TakeReportUrl();

  [[nodiscard]] bool HasItem(const std::string& name) const { return items_.count(name) > 0; }
  void UseKeeperForTesting(HttpKeeper* keeper) { keeper_ = keeper; }

  // Any thread.
  [[nodiscard]] Poster poster() const { return Poster(road_); }

 private:
  std::unique_ptr<ThreadMailbox> mailbox_;  // of the creating thread
  std::shared_ptr<Poster::Road> road_;
  std::function<std::uint32_t()> ticks_;
  std::map<std::string, std::unique_ptr<MonitorItem>> items_;
  std::map<std::string, std::string> extra_;
  GuiTimer timer_;
  HttpKeeper* keeper_ = nullptr;
};

// Whether a process whose first counter reading is `reading` keeps a monitor (one in 20).
[[nodiscard]] constexpr bool IsSampledForMonitoring(std::uint64_t reading) {
  return reading % 20 == 1;
}

// The process's monitor, or null in a process that does not monitor; decided on first call.
[[nodiscard]] PerformanceMonitor* GetPerformanceMonitor();

}  // namespace jwbase
