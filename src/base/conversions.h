#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace jwbase {

// Relative-time label of a feed item: `seconds` is the distance between the event and now,
// positive for the past ("5分钟前"), negative for the future ("2分钟后"), 0 gives "当前".
[[nodiscard]] std::string FormatTimeAgo(int64_t seconds);

// Finds the first integer in `text` (an optional "-" and the digits after it), stores it in
// `out` and removes everything up to its end from `text`. False, text unchanged, when there is
// none. A lone "-" reads as 0.
[[nodiscard]] bool ScanLeadingInt(std::string& text, int& out);

// The profile page of a user: the service settings' web root followed by the absolute value of
// the id in decimal (a negative id names the same user).
[[nodiscard]] std::string ProfileUrl(int64_t uid);

// UTF-8 to the Chinese code page 936 (GBK). Characters that GBK lacks become "?". Always true.
bool Utf8ToGbk(const std::string& utf8, std::string& gbk);

// Widens a 32-bit millisecond tick that wraps about every 49.7 days into 64 bits by counting
// the wraps. Any thread; only the wrap update is locked.
class WideTickCounter {
 public:
  [[nodiscard]] uint64_t Widen(uint32_t reading);

 private:
  std::atomic<uint32_t> remembered_{0};  // the last reading of 0x80000000 or more
  std::atomic<uint32_t> wraps_{0};       // written under wrap_mutex_ only
  std::mutex wrap_mutex_;
};

// Monotonic milliseconds: the 32-bit tick in the low word, its wrap count in the high word.
[[nodiscard]] uint64_t GetWideTickCount();

}  // namespace jwbase
