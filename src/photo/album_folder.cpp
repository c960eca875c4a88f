#include "photo/album_folder.h"

#include <QString>

#include <sys/stat.h>

#include <cerrno>

namespace jwtalk {
namespace {

constexpr char16_t kForbidden[] = u"/\\:*?\"<>|";
constexpr std::size_t kLongName = 260;
constexpr std::size_t kCutName = 254;
constexpr std::size_t kMaxNameBytes = 255;
constexpr int kMaxSuffix = 299;

bool Trimmed(char16_t c) { return c == u' ' || c == u'.'; }

// The longest start of `name` that takes at most `bytes` bytes in UTF-8, whole characters only.
std::string CutToBytes(const std::string& name, std::size_t bytes) {
  if (name.size() <= bytes) {
    return name;
  }
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
    --end;  // a continuation byte: the character began earlier
  }
  return name.substr(0, end);
}

}  // namespace

std::u16string CleanAlbumName(const std::u16string& name) {
  std::u16string clean;
  clean.reserve(name.size());
  for (char16_t c : name) {
    const bool forbidden = std::u16string_view(kForbidden).find(c) != std::u16string_view::npos;
    if (!forbidden && c >= 0x20 && c != 0x7F) {
      clean += c;
    }
  }
  std::size_t begin = 0;
  while (begin < clean.size() && Trimmed(clean[begin])) {
    ++begin;
  }
  std::size_t end = clean.size();
  while (end > begin && Trimmed(clean[end - 1])) {
    --end;
  }
  clean = clean.substr(begin, end - begin);
  if (clean.size() >= kLongName) {
    clean.resize(kCutName);
    if ((clean.back() & 0xFC00) == 0xD800) {
      clean.pop_back();  // half a character would be no text
    }
  }
  return clean.empty() ? u"album" : clean;
}

std::optional<std::filesystem::path> MakeAlbumFolder(const std::string& name,
                                                     const std::filesystem::path& base) {
  const QString cleaned =
      QString::fromStdU16String(CleanAlbumName(QString::fromStdString(name).toStdU16String()));
  const std::string folder = cleaned.toStdString();
  for (int n = 0; n <= kMaxSuffix; ++n) {
    const std::string suffix = n == 0 ? std::string() : "(" + std::to_string(n) + ")";
    const std::filesystem::path path =
        base / (CutToBytes(folder, kMaxNameBytes - suffix.size()) + suffix);
    // mkdir makes the folder or fails: an existing folder or link is never taken over.
    if (::mkdir(path.c_str(), 0777) == 0) {
      return path;
    }
    if (errno != EEXIST) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace jwtalk
