/*
 * Turns a map of names and secrets into text, one line per entry with two hexadecimal fields
 * parted by a blank, and back again. Reading passes over lines that do not decode, so writing back
 * the map that was read drops them. Writing fills a neighbour file, flushes it to disk and only
 * then renames it over the target. No lock or state is kept here, so callers that read, change and
 * write back must take turns.
 */
#include "platform/keyring_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>

namespace platform {
namespace {

// Hexadecimal, so that no byte of a name or a secret can break the line structure.
std::string ToHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The unsigned type keeps the index inside the table: byte 0xe9 gives 14 and 9, hence "e9",
  // where a negative char would index before it.
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0x0f]);
  }
  return out;
}

// Accepts only what ToHex writes, lower-case digits in pairs. Empty input yields an empty string,
// not nullopt, so an empty secret survives the round trip.
std::optional<std::string> FromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) {
    return std::nullopt;
  }
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = nibble(hex[i]);
    const int low = nibble(hex[i + 1]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    out.push_back(static_cast<char>(high << 4 | low));
  }
  return out;
}

}  // namespace

std::map<std::string, std::string> ReadKeyringFile(const std::filesystem::path& path) {
  std::map<std::string, std::string> secrets;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const auto blank = line.find(' ');
    if (blank == std::string::npos) {
      continue;
    }
    auto name = FromHex(line.substr(0, blank));
    auto secret = FromHex(line.substr(blank + 1));
    if (name && secret) {
      // When a name occurs twice, emplace keeps the first line's secret.
      secrets.emplace(std::move(*name), std::move(*secret));
    }
  }
  return secrets;
}

bool WriteKeyringFile(const std::filesystem::path& path,
                      const std::map<std::string, std::string>& secrets) {
  std::error_code ec;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
  }
  const std::filesystem::path temp = path.string() + ".tmp";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  std::ostringstream text;
  for (const auto& [name, secret] : secrets) {
    text << ToHex(name) << ' ' << ToHex(secret) << '\n';
  }
  const std::string bytes = text.str();
  // The umask can take bits away from the mode given to open; fchmod sets exactly 0600.
  bool ok = ::fchmod(fd, 0600) == 0;
  size_t written = 0;
  while (ok && written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // A write of zero bytes counts as failure, or the loop could spin for ever.
    ok = n > 0;
    if (ok) {
      written += static_cast<size_t>(n);
    }
  }
  ok = ok && ::fsync(fd) == 0;
  // close stands first so that the descriptor is released after a failed write too.
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
