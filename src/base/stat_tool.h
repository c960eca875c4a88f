#pragma once

#include "base/gui_timer.h"
#include "net/sigslot.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>

namespace jwbase {

class HttpKeeper;

// Builds, signs and sends the usage-statistics reports: fixed parameters that go with every
// report and the parameters of the next report only. Sends only to the address set with
// set_url (nothing while it is empty). GUI thread only.
class StatTool {
 public:
  StatTool() = default;
  virtual ~StatTool() = default;
  StatTool(const StatTool&) = delete;
  StatTool& operator=(const StatTool&) = delete;

  void SetText(const std::string& key, const std::string& value);
  void SetFixedText(const std::string& key, const std::string& value);
  template <class T>
  requires std::is_same_v<T, int> || std::is_same_v<T, unsigned>
  void SetParam(const std::string& key, T value) {
    if (!key.empty()) {
      fixed_[key] = std::to_string(value);
    }
  }
  void SetNumber(const std::string& key, int value);
  // The network adapters' identifier text goes out only as a salted hash, under "mac".
  void SetFixedAdapterIds(const std::string& adapter_ids);

  void Report();       // fixed and next-report parameters, asynchronously; then clears the latter
  void Send();         // fixed and next-report parameters, unsigned, asynchronously (start report)
  void ReportFixed();  // fixed parameters only, asynchronously
  void ReportForm();   // fixed parameters only, as a blocking form POST (5 s at most)

  // The signed report text: fixed, then (when asked) the next-report parameters, each
  // "key=value&" URL-encoded, then "md5=" and the digest of all that with the signing key.
  [[nodiscard]] std::string ReportText(bool with_params) const;

  void set_url(const std::string& url) { url_ = url; }
  [[nodiscard]] const std::string& url() const { return url_; }
  [[nodiscard]] const std::map<std::string, std::string>& params() const { return params_; }
  [[nodiscard]] const std::map<std::string, std::string>& fixed() const { return fixed_; }

  void UseKeeperForTesting(HttpKeeper* keeper) { keeper_ = keeper; }

 protected:
  void SendAsync(const std::string& text);

  std::map<std::string, std::string> params_;
  std::map<std::string, std::string> fixed_;
  std::string url_;
  HttpKeeper* keeper_ = nullptr;
};

// The statistics object of the process, with the online-time report every interval.
class StatToolWithTimeEx : public StatTool, public sigslot::has_slots<> {
 public:
  explicit StatToolWithTimeEx(std::function<std::uint32_t()> ticks = {});
  ~StatToolWithTimeEx() override;

  void StartOnlineTime(unsigned interval_ms);
  void StopOnlineTime();
  void OnTimer();

 private:
  void SetOnlineTimes();

  std::function<std::uint32_t()> ticks_;
  std::uint32_t start_tick_ = 0;
  unsigned interval_ = 0;
  GuiTimer timer_;
};

[[nodiscard]] StatToolWithTimeEx& GetStatTool();

// The hex SHA-256 of salt + text: how identifiers of the machine are reported.
[[nodiscard]] std::string SaltedHash(const std::string& salt, const std::string& text);

}  // namespace jwbase
