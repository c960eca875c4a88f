#include "base/conversions.h"

#include "base/service_settings.h"

#include <iconv.h>
#include <time.h>

namespace jwbase {
namespace {

constexpr uint32_t kHighHalf = 0x80000000u;

// An iconv conversion descriptor, closed with the object.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) {
      iconv_close(cd_);
    }
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  [[nodiscard]] bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  [[nodiscard]] iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Decodes one UTF-8 sequence at `pos`; answers its length, 0 for a broken sequence.
size_t Utf8SequenceLength(const std::string& text, size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  size_t length = lead < 0x80                    ? 1
                  : lead >= 0xF0 && lead <= 0xF7 ? 4
                  : lead >= 0xE0                 ? 3
                  : lead >= 0xC0                 ? 2
                                                 : 0;
  if (length == 0 || pos + length > text.size()) {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) {
      return 0;
    }
  }
  return length;
}

}  // namespace

std::string FormatTimeAgo(int64_t seconds) {
  if (seconds == 0) {
    return "当前";
  }
  const char* suffix = "前";
  uint64_t s = static_cast<uint64_t>(seconds);
  if (seconds < 0) {
    suffix = "后";
    s = 0 - s;  // the absolute value, also for the most negative input
  }
  if (s < 60) {
    return std::to_string(s) + "秒" + suffix;
  }
  const uint64_t minutes = s / 60;
  if (minutes < 60) {
    return std::to_string(minutes) + "分钟" + suffix;
  }
  const uint64_t hours = minutes / 60;
  if (hours < 24) {
    return std::to_string(hours) + "小时" + suffix;
  }
  return std::to_string(hours / 24) + "天" + suffix;
}

bool ScanLeadingInt(std::string& text, int& out) {
  const size_t start = text.find_first_of("-0123456789");
  if (start == std::string::npos) {
    return false;
  }
  size_t end = start;
  const bool negative = text[end] == '-';
  if (negative) {
    ++end;
  }
  int64_t value = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
    // Saturate instead of overflowing; skin values are small, so this only guards bad input.
    if (value < INT32_MAX) {
      value = value * 10 + (text[end] - '0');
    }
    ++end;
  }
  if (value > INT32_MAX) {
    value = INT32_MAX;
  }
  out = static_cast<int>(negative ? -value : value);
  text.erase(0, end);
  return true;
}

std::string ProfileUrl(int64_t uid) {
  // Negated as unsigned, so that the lowest id has an absolute value too.
  const uint64_t magnitude = uid < 0 ? 0 - static_cast<uint64_t>(uid) : static_cast<uint64_t>(uid);
  // Every story item asks for its actor's page: only the one setting is read, not a copy of
  // all of them.
  std::string url;
  ReadServiceSettings([&url](const ServiceSettings& settings) { url = settings.web_root; });
  return url + std::to_string(magnitude);
}

bool Utf8ToGbk(const std::string& utf8, std::string& gbk) {
  gbk.clear();
  // Opened once per thread: the lists convert every row's text on each sort. GBK keeps no
  // shift state between characters, and a failed character resets the descriptor below.
  thread_local const Iconv cd("GBK", "UTF-8");
  if (!cd.ok()) {
    return true;
  }
  // One character at a time, so that a character GBK lacks becomes the code page's
  // default character "?" and the rest still converts.
  size_t pos = 0;
  while (pos < utf8.size()) {
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      gbk += utf8[pos++];  // ASCII is the same byte in GBK
      continue;
    }
    const size_t length = Utf8SequenceLength(utf8, pos);
    if (length == 0) {
      gbk += '?';
      ++pos;
      continue;
    }
    char in_buffer[4];
    char out_buffer[8];
    utf8.copy(in_buffer, length, pos);
    char* in = in_buffer;
    char* out = out_buffer;
    size_t in_left = length;
    size_t out_left = sizeof(out_buffer);
    if (iconv(cd.get(), &in, &in_left, &out, &out_left) == static_cast<size_t>(-1)) {
      iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
      gbk += '?';
    } else {
      gbk.append(out_buffer, sizeof(out_buffer) - out_left);
    }
    pos += length;
  }
  return true;
}

uint64_t WideTickCounter::Widen(uint32_t reading) {
  if (reading >= kHighHalf) {
    remembered_ = reading;
  } else if (remembered_ >= kHighHalf) {
    const std::lock_guard lock(wrap_mutex_);
    if (remembered_ >= kHighHalf) {  // another thread may have counted this wrap already
      ++wraps_;
      remembered_ = reading;
    }
  }
  return (static_cast<uint64_t>(wraps_) << 32) | reading;
}

uint64_t GetWideTickCount() {
  static WideTickCounter counter;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  return counter.Widen(static_cast<uint32_t>(ms));
}

}  // namespace jwbase
