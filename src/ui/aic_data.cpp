/*
 * Turns a picture object's fields into one line of blank-separated tokens and parses such a line
 * back. The writer fills empty slots with placeholders, because the reader finds fields purely by
 * position. The reader moves one cursor through the text and does not undo the percent-encoding,
 * so an encoded source or link comes back encoded.
 */
#include "ui/aic_data.h"

#include <charconv>
#include <vector>

namespace ui {

namespace {

constexpr char kNoLink[] = "_";
constexpr char kNoSource[] = "-";

// The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
// count as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Bytes that would split the token (or that no address carries as such) as "%XX".
std::string AsToken(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) {
      out.push_back('%');
      // High half first: a space, 0x20, becomes "%20". A '%' already in the text stays as it is.
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The next blank-separated token from `at`; empty at the end.
std::string_view NextToken(std::string_view text, size_t& at) {
  while (at < text.size() && IsBlank(text[at])) {
    ++at;
  }
  const size_t start = at;
  while (at < text.size() && !IsBlank(text[at])) {
    ++at;
  }
  return text.substr(start, at - start);
}

// The whole token must be a number that fits an int, so "12px" and an empty token are refused.
bool ReadInt(std::string_view token, int& value) {
  const char* end = token.data() + token.size();
  const auto [ptr, error] = std::from_chars(token.data(), end, value);
  return !token.empty() && error == std::errc() && ptr == end;
}

// Only `text` is folded, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (c != prefix[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsWebLink(std::string_view target) {
  return StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://");
}

std::string WriteAicData(const AicData& data) {
  std::string out = std::to_string(data.width) + " " + std::to_string(data.height) + " " +
                    std::to_string(data.mode) + " ";
  out += data.source.empty() ? std::string(kNoSource) : AsToken(data.source);
  out += " ";
  out += data.link.empty() ? std::string(kNoLink) : AsToken(data.link);
  if (!data.tip.empty()) {
    out += " " + data.tip;
  }
  return out;
}

std::optional<AicData> ReadAicData(std::string_view text) {
  AicData data;
  size_t at = 0;
  // The || runs the reads from left to right, which keeps the numbers in order as `at` advances.
  if (!ReadInt(NextToken(text, at), data.width) || !ReadInt(NextToken(text, at), data.height) ||
      !ReadInt(NextToken(text, at), data.mode)) {
    return std::nullopt;
  }
  const std::string_view source = NextToken(text, at);
  if (source.empty()) {
    return std::nullopt;
  }
  if (source != kNoSource) {
    data.source = source;
  }
  // The placeholder "_" fails the address test too, so it needs no check of its own.
  if (const std::string_view link = NextToken(text, at); IsWebLink(link)) {
    data.link = link;
  }
  while (at < text.size() && IsBlank(text[at])) {
    ++at;
  }
  size_t end = text.size();
  while (end > at && IsBlank(text[end - 1])) {
    --end;
  }
  data.tip = text.substr(at, end - at);
  return data;
}

}  // namespace ui
