/*
 * Keeps HTTP bodies as files named by the SHA-256 of their URL, each starting with a one-line
 * header of magic, expiry and URL. Init counts the bytes already in the folder and has to run
 * before a Store, or used_ misses them. Store drops the old entry, makes room, then writes; Lookup
 * checks the header and removes an entry it cannot serve. FreshUntil works out an expiry that can
 * be passed to Store. Finished entries go through Remove, which keeps used_ in step with the disk.
 */
#include "base/http_disk_cache.h"

#include "base/ascii_text.h"
#include "base/hex_digest.h"

#include <curl/curl.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace jwbase {
namespace {

constexpr char kMagic[] = "ZRC1";

constexpr std::size_t kEntryNameLength = 64;  // a SHA-256 in hex
constexpr char kPartSuffix[] = ".part";

std::time_t ParseHttpDate(const std::string& text) {
  // An empty header gives -1, the value curl_getdate also returns for a date it cannot parse, so
  // one test covers both.
  return text.empty() ? -1 : curl_getdate(text.c_str(), nullptr);
}

// The folder is a setting and may be shared with the user's own files: only files this cache
// wrote (an entry name, or one left half-written, that starts with the entry header) are
// counted or removed.
bool IsOwnEntry(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_regular_file(ec)) {
    return false;
  }
  std::string name = entry.path().filename().string();
  // A half-written name has 69 characters, 64 of digest and 5 of suffix; with the suffix cut, the
  // check below serves both kinds.
  if (name.size() == kEntryNameLength + sizeof(kPartSuffix) - 1 && name.ends_with(kPartSuffix)) {
    name.resize(kEntryNameLength);
  }
  const auto is_hex_digit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  if (name.size() != kEntryNameLength || !std::all_of(name.begin(), name.end(), is_hex_digit)) {
    return false;
  }
  std::ifstream in(entry.path(), std::ios::binary);
  // sizeof counts the closing null, so five bytes are read: four of magic and the blank after it.
  // A shorter file fails the read and is left alone.
  char head[sizeof(kMagic)] = {};
  in.read(head, sizeof(kMagic));
  return in && std::string(head, sizeof(kMagic) - 1) == kMagic && head[sizeof(kMagic) - 1] == ' ';
}

}  // namespace

HttpDiskCache::HttpDiskCache(std::filesystem::path folder, std::int64_t size_limit)
    : folder_(std::move(folder)), limit_(size_limit) {}

void HttpDiskCache::Init() {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  used_ = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    if (IsOwnEntry(entry)) {
      used_ += static_cast<std::int64_t>(entry.file_size(ec));
    }
  }
  TrimTo(limit_);
}

std::filesystem::path HttpDiskCache::EntryPath(const std::string& url) const {
  return folder_ / HexDigest(DigestKind::kSha256, url);
}

std::optional<std::time_t> HttpDiskCache::FreshUntil(const std::string& cache_control,
                                                     const std::string& expires,
                                                     const std::string& date, std::time_t now) {
  const std::string directives = LowerAscii(cache_control);
  for (const char* refuse : {"no-store", "no-cache", "private"}) {
    if (directives.find(refuse) != std::string::npos) {
      return std::nullopt;
    }
  }
  const auto max_age = directives.find("max-age=");
  // max-age wins over Expires: at now = 1000, max-age=600 gives 1600, while max-age=0 gives
  // nullopt without a look at Expires.
  if (max_age != std::string::npos) {
    const long seconds = std::strtol(directives.c_str() + max_age + 8, nullptr, 10);
    return seconds > 0 ? std::optional<std::time_t>(now + seconds) : std::nullopt;
  }
  const std::time_t expires_at = ParseHttpDate(expires);
  if (expires_at < 0) {
    return std::nullopt;
  }
  const std::time_t sent_at = ParseHttpDate(date);
  // Both dates come from the server, so their difference holds even when its clock is off; without
  // a usable Date, now stands in.
  const std::time_t lifetime = expires_at - (sent_at < 0 ? now : sent_at);
  return lifetime > 0 ? std::optional<std::time_t>(now + lifetime) : std::nullopt;
}

std::optional<std::string> HttpDiskCache::Lookup(const std::string& url, std::time_t now) {
  const auto path = EntryPath(url);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string magic;
  long long expires = 0;
  std::string stored_url;
  in >> magic >> expires;
  in.get();  // the blank after the expiry
  std::getline(in, stored_url);
  if (!in || magic != kMagic || stored_url != url || expires <= now) {
    in.close();
    Remove(path);
    return std::nullopt;
  }
  std::ostringstream body;
  body << in.rdbuf();
  return body.str();
}

void HttpDiskCache::Store(const std::string& url, const std::string& body, std::time_t expires) {
  // The header ends at the first newline, so such a URL could not be read back whole.
  if (url.find('\n') != std::string::npos) {
    return;
  }
  const std::string header = std::string(kMagic) + " " +
                             std::to_string(static_cast<long long>(expires)) + " " + url + "\n";
  const auto size = static_cast<std::int64_t>(header.size() + body.size());
  if (size > limit_) {
    return;
  }
  const auto path = EntryPath(url);
  // The old file's bytes leave used_ here; the rename below would replace it without subtracting
  // them.
  Remove(path);
  // With limit 100, size 30 and 90 in use, the oldest entries go until used_ is 70 or less.
  TrimTo(limit_ - size);
  const auto part = std::filesystem::path(path).concat(kPartSuffix);
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << header << body;
    if (!out) {
      out.close();
      std::error_code ec;
      std::filesystem::remove(part, ec);
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(part, path, ec);
  if (!ec) {
    used_ += size;
  }
}

void HttpDiskCache::Remove(const std::filesystem::path& path) {
  std::error_code ec;
  // The size is read first, as it is gone after the removal; a missing file sets ec and leaves
  // used_ alone.
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && std::filesystem::remove(path, ec)) {
    used_ -= static_cast<std::int64_t>(size);
  }
}

void HttpDiskCache::TrimTo(std::int64_t limit) {
  if (used_ <= limit) {
    return;
  }
  struct Entry {
    std::filesystem::file_time_type written;
    std::filesystem::path path;
  };
  std::vector<Entry> entries;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    if (IsOwnEntry(entry)) {
      entries.push_back({entry.last_write_time(ec), entry.path()});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.written < b.written; });
  for (const auto& entry : entries) {
    if (used_ <= limit) {
      break;
    }
    Remove(entry.path);
  }
}

}  // namespace jwbase
