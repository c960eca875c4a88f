/*
 * Collects statistics values in two maps, one lasting and one for the next report, and turns them
 * into URL-encoded text. Signed reports end in an MD5 digest that also covers a key from the
 * service settings. Asynchronous sends append the text to the configured address, while the form
 * report posts it as a body and waits. The online-time class refreshes two lasting values on a
 * timer and reports at each tick.
 */
#include "base/stat_tool.h"

#include "base/async_http_request.h"
#include "base/hex_digest.h"
#include "base/http_req.h"
#include "base/service_settings.h"
#include "base/tick_clock.h"
#include "base/url_text.h"

#include <charconv>

namespace jwbase {
namespace {

constexpr int kFormReadLimitMs = 5000;

// The map yields its keys in sorted order, so equal contents give equal text and an equal digest.
// Each pair closes with "&", as in "a=1&b=2&", which lets "md5=" follow directly.
void AppendPairs(std::string& text, const std::map<std::string, std::string>& pairs) {
  for (const auto& [key, value] : pairs) {
    text += UrlEncode(key) + "=" + UrlEncode(value) + "&";
  }
}

}  // namespace

std::string SaltedHash(const std::string& salt, const std::string& text) {
  return HexDigest(DigestKind::kSha256, salt + text);
}

void StatTool::SetText(const std::string& key, const std::string& value) {
  // An empty value is ignored, so it cannot be used to erase an earlier one.
  if (!key.empty() && !value.empty()) {
    params_[key] = value;
  }
}

void StatTool::SetFixedText(const std::string& key, const std::string& value) {
  if (!key.empty() && !value.empty()) {
    fixed_[key] = value;
  }
}

void StatTool::SetNumber(const std::string& key, int value) {
  if (key.empty()) {
    return;
  }
  const auto it = params_.find(key);
  if (it != params_.end()) {
    int old = 0;
    const auto& text = it->second;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), old);
    // Text that already reads as the same number stays as written: "007" survives a 7, but "7x" is
    // replaced because parsing stops before its end.
    if (ec == std::errc() && end == text.data() + text.size() && old == value) {
      return;
    }
  }
  params_[key] = std::to_string(value);
}

void StatTool::SetFixedAdapterIds(const std::string& adapter_ids) {
  SetFixedText("mac", SaltedHash(GetServiceSettings().adapter_id_salt.Reveal(), adapter_ids));
}

std::string StatTool::ReportText(bool with_params) const {
  std::string text;
  AppendPairs(text, fixed_);
  if (with_params) {
    AppendPairs(text, params_);
  }
  // The key enters only the digest's input, never the text that is sent.
  return text + "md5=" +
         HexDigest(DigestKind::kMd5, text + GetServiceSettings().stat_signing_key.Reveal());
}

void StatTool::SendAsync(const std::string& text) {
  if (url_.empty()) {
    return;  // statistics off, or sent by another process
  }
  auto* request = new AsyncHttpRequest();  // frees itself: auto-delete
  if (keeper_ != nullptr) {
    request->UseKeeperForTesting(keeper_);
  }
  request->SetPost(url_ + text, "text/plain", {});
  request->set_use_cache(false);
  request->set_auto_delete(true);
  request->Start();
}

void StatTool::Report() {
  SendAsync(ReportText(/*with_params=*/true));
  // Cleared even when the address is empty and nothing was sent.
  params_.clear();
}

void StatTool::Send() {
  std::string text;
  AppendPairs(text, fixed_);
  AppendPairs(text, params_);
  SendAsync(text);
}

void StatTool::ReportFixed() { SendAsync(ReportText(/*with_params=*/false)); }

void StatTool::ReportForm() {
  if (url_.empty()) {
    return;
  }
  HttpReq req;
  req.SetUrl(url_.c_str());
  req.SetHeader("content-type", "application/x-www-form-urlencoded");
  req.SetPostData(ReportText(/*with_params=*/false));
  req.SetVerb("POST");
  req.read_limit = kFormReadLimitMs;
  req.Perform();
}

StatToolWithTimeEx::StatToolWithTimeEx(std::function<std::uint32_t()> ticks)
    : ticks_(ticks ? std::move(ticks) : std::function<std::uint32_t()>(&TickCount)),
      timer_([this] { OnTimer(); }) {}

StatToolWithTimeEx::~StatToolWithTimeEx() { timer_.Stop(); }

void StatToolWithTimeEx::StartOnlineTime(unsigned interval_ms) {
  start_tick_ = ticks_();
  SetOnlineTimes();  // onlinetime 0, timeinterval of the previous period
  interval_ = interval_ms;
  timer_.Start(static_cast<int>(interval_ms), /*repeat=*/true);
}

void StatToolWithTimeEx::SetOnlineTimes() {
  // Unsigned subtraction survives a wrap of the tick counter: from 4294967000 to 1704 is 2000 ms,
  // hence 2 seconds.
  SetParam("onlinetime", static_cast<unsigned>((ticks_() - start_tick_) / 1000));
  SetParam("timeinterval", interval_ / 1000);
}

void StatToolWithTimeEx::OnTimer() {
  SetOnlineTimes();
  ReportFixed();
}

void StatToolWithTimeEx::StopOnlineTime() {
  // Must come before start_tick_ is zeroed, or the final online time would be counted from tick 0.
  SetOnlineTimes();
  start_tick_ = 0;
  timer_.Stop();
}

StatToolWithTimeEx& GetStatTool() {
  static StatToolWithTimeEx tool;
  return tool;
}

}  // namespace jwbase
