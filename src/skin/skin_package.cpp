#include "skin/skin_package.h"

#include <iconv.h>
#include <unzip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

namespace skin {

namespace {

constexpr size_t kMaxListedEntries = 1000000;
constexpr int kCaseInsensitive = 2;  // unzLocateFile's comparison mode

struct IconvClose {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};
struct UnzClose {
  void operator()(void* zip) const { unzClose(zip); }
};
using UnzFile = std::unique_ptr<void, UnzClose>;

std::string& SkinFolder() {
  static std::string folder;
  return folder;
}

// The length of the UTF-8 sequence that begins with `lead`; 1 for a byte that begins none.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) {
    return 4;
  }
  if (lead >= 0xE0) {
    return lead < 0xF0 ? 3 : 1;
  }
  return lead >= 0xC0 ? 2 : 1;
}

// UTF-8 to code page 936, the code page of entry names in skin packages. A character that the
// code page lacks becomes "?", as the system's own conversion writes it, so that the name is
// still looked up.
std::optional<std::string> ToCodePage936(const std::string& text) {
  iconv_t cd = iconv_open("CP936", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return std::nullopt;
  }
  std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvClose> guard(cd);
  std::string out(text.size() * 2 + 4, '\0');  // "?" for a sequence never grows the text
  char* in_ptr = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  while (in_left > 0 &&
         iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1)) {
    if (errno != EILSEQ && errno != EINVAL) {
      return std::nullopt;
    }
    const size_t skipped =
        std::min(Utf8SequenceLength(static_cast<unsigned char>(*in_ptr)), in_left);
    in_ptr += skipped;
    in_left -= skipped;
    *out_ptr++ = '?';
    --out_left;
  }
  out.resize(out.size() - out_left);
  return out;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

const std::string& CurrentSkinFolder() { return SkinFolder(); }

void SetSkinFolder(const std::string& folder) {
  std::string value = folder;
  if (!value.empty() && (value.back() == '/' || value.back() == '\\')) {
    value.pop_back();
  }
  SkinFolder() = value;
}

std::string SkinFilePath(const std::string& name) { return SkinFolder() + "/" + name; }

bool IsSkinFileName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') {
    return false;
  }
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find_first_of("/\\", start), name.size());
    if (name.compare(start, end - start, "..") == 0) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

bool ReadSkinPackageFile(const std::string& name, std::string& out) {
  if (SkinFolder().empty() || !IsSkinFileName(name)) {
    return false;
  }
  UnzFile zip(unzOpen64((SkinFolder() + ".zip").c_str()));
  if (!zip) {
    return false;
  }
  const std::optional<std::string> entry_name = ToCodePage936(name);
  if (!entry_name || unzLocateFile(zip.get(), entry_name->c_str(), kCaseInsensitive) != UNZ_OK ||
      unzOpenCurrentFile(zip.get()) != UNZ_OK) {
    return false;
  }
  // Packages come from the update server too: an entry that would inflate past the limit is
  // refused before a byte of it is read, and reading stops at the limit whatever the header says.
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      info.uncompressed_size > kMaxPackageEntryBytes) {
    unzCloseCurrentFile(zip.get());
    return false;
  }
  std::array<char, 1024> chunk{};
  size_t read = 0;
  int got = 0;
  while ((got = unzReadCurrentFile(zip.get(), chunk.data(), chunk.size())) > 0) {
    read += static_cast<size_t>(got);
    if (read > kMaxPackageEntryBytes) {
      unzCloseCurrentFile(zip.get());
      return false;
    }
    out.append(chunk.data(), static_cast<size_t>(got));
  }
  unzCloseCurrentFile(zip.get());
  return true;
}

std::vector<std::string> ListSkins(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  size_t seen = 0;
  for (; !error && it != std::filesystem::directory_iterator() && seen < kMaxListedEntries;
       it.increment(error), ++seen) {
    const std::string entry = it->path().filename().string();
    if (entry.empty() || entry.front() == '.') {
      continue;
    }
    std::string skin_name;
    std::error_code kind_error;
    if (it->is_directory(kind_error)) {
      skin_name = entry;
    } else if (entry.size() > 4 && Lower(entry.substr(entry.size() - 4)) == ".zip") {
      skin_name = entry.substr(0, entry.size() - 4);
    } else {
      continue;
    }
    if (std::find(names.begin(), names.end(), skin_name) == names.end()) {
      names.push_back(skin_name);
    }
  }
  return names;
}

}  // namespace skin
