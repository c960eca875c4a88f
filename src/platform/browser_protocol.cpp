/*
 * Converts between values and the flat forms in which a browser host exchanges them: command line
 * arguments, two 32-bit words for a rectangle, bytes for a number with text, and a keyed text for
 * a navigation error. Most forms have a writer and a reader here that must change together. The
 * functions keep no state, and unusable input yields zero, an empty string or no value.
 */
#include "platform/browser_protocol.h"

#include <charconv>
#include <cstring>

namespace platform {
namespace {

constexpr std::string_view kUrlKey = "url=";
constexpr std::string_view kFrameKey = "framename=";
constexpr std::string_view kStatusKey = "statuscode=";

// The cast to int16_t brings the sign back: 0xFF9C reads as -100.
int16_t HighHalf(uint32_t word) { return static_cast<int16_t>(word >> 16); }
int16_t LowHalf(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }

// Without the mask a negative low value would fill the high half with ones. Each value keeps 16
// bits, so only -32768 to 32767 survives the trip; -100 and 50 pack to 0xFF9C0032.
uint32_t Pack(int high, int low) {
  return (static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xFFFF);
}

}  // namespace

std::vector<std::string> BrowserHostArguments(uint32_t control_window, uint64_t x11_window) {
  return {std::string("/hwnd=").append(std::to_string(control_window)),
          std::string("/xid=").append(std::to_string(x11_window))};
}

// Splits at blanks only, without any quoting, and runs of blanks give no empty tokens.
std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> tokens;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    if (end > start) {
      tokens.emplace_back(text.substr(start, end - start));
    }
    start = end + 1;
  }
  return tokens;
}

// The first match wins. An empty result means either a missing argument or one without a value.
std::string GetCommandLineValue(const std::vector<std::string>& tokens, std::string_view name) {
  std::string prefix(1, '/');
  prefix.append(name).append(1, '=');
  for (const std::string& token : tokens) {
    if (token.compare(0, prefix.size(), prefix) == 0) {
      return token.substr(prefix.size());
    }
  }
  return {};
}

// Reads digits up to the first other character, so " +12ab" gives 12. No digits, a negative number
// or an overflow gives 0.
uint64_t ReadHandleValue(std::string_view value) {
  size_t at = 0;
  while (at < value.size() && value[at] == ' ') {
    ++at;
  }
  bool negative = false;
  if (at < value.size() && (value[at] == '+' || value[at] == '-')) {
    negative = value[at] == '-';
    ++at;
  }
  uint64_t number = 0;
  const auto [end, error] = std::from_chars(value.data() + at, value.data() + value.size(), number);
  if (error != std::errc() || end == value.data() + at) {
    return 0;
  }
  return negative ? 0 : number;
}

MoveWords PackMove(const ScreenRect& rect) {
  return {Pack(rect.left, rect.top), Pack(rect.right, rect.bottom)};
}

ScreenRect UnpackMove(uint32_t wparam, uint32_t lparam) {
  return {HighHalf(wparam), LowHalf(wparam), HighHalf(lparam), LowHalf(lparam)};
}

// Writes the number lowest byte first whatever the machine's own order: 258 becomes 2, 1, 0, 0.
std::string EncodeCopyData(uint32_t extra, std::string_view text) {
  std::string data(4, '\0');
  for (int i = 0; i < 4; ++i) {
    data[i] = static_cast<char>((extra >> (8 * i)) & 0xFF);
  }
  data.append(text);
  return data;
}

std::optional<CopyDataRecord> DecodeCopyData(std::string_view data) {
  if (data.size() < 4) {
    return std::nullopt;
  }
  CopyDataRecord record;
  for (int i = 0; i < 4; ++i) {
    // Through unsigned char, as a byte from 0x80 up could otherwise widen to a negative number and
    // set the higher bits.
    record.extra |= static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
  }
  record.text.assign(data.substr(4));
  return record;
}

// Nothing separates the fields but the keys, as in "url=aframename=bstatuscode=404".
std::string NavigateErrorText(const NavigateError& error) {
  std::string text(kUrlKey);
  text.append(error.url).append(kFrameKey).append(error.frame_name).append(kStatusKey);
  return text.append(std::to_string(error.status));
}

std::optional<NavigateError> ParseNavigateErrorText(std::string_view text) {
  const size_t frame = text.find(kFrameKey);
  // A key that starts inside the first four characters leaves no URL to take.
  if (frame == std::string_view::npos || frame < kUrlKey.size()) {
    return std::nullopt;
  }
  const size_t frame_value = frame + kFrameKey.size();
  // Searching from the frame name onwards keeps a "statuscode=" inside the URL from being taken
  // for the key.
  const size_t status = text.find(kStatusKey, frame_value);
  if (status == std::string_view::npos) {
    return std::nullopt;
  }
  NavigateError error;
  error.url.assign(text.substr(kUrlKey.size(), frame - kUrlKey.size()));
  error.frame_name.assign(text.substr(frame_value, status - frame_value));
  // The whole rest must be a decimal int; anything else (letters, blanks, overflow) gives 0.
  std::string_view rest = text.substr(status + kStatusKey.size());
  // from_chars accepts no plus sign, so one is dropped: "+404" gives 404. "+-4" keeps its plus and
  // therefore gives 0.
  if (rest.size() > 1 && rest[0] == '+' && rest[1] != '-') {
    rest.remove_prefix(1);
  }
  int value = 0;
  const auto [end, code] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // Digits with something after them stop short of the end, so "404x" leaves the status alone.
  if (code == std::errc() && end == rest.data() + rest.size() && !rest.empty()) {
    error.status = value;
  }
  return error;
}

std::optional<std::string> XefererValue(std::string_view cookie_text) {
  const size_t at = cookie_text.find(kXefererName);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  // Skips the name and the one character after it; the value is all the rest. A name at the very
  // end gives an empty string, a missing name no value.
  const size_t value = at + std::strlen(kXefererName) + 1;
  return value >= cookie_text.size() ? std::string() : std::string(cookie_text.substr(value));
}

}  // namespace platform
