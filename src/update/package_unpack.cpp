/*
 * Writes the entries of a zip archive into a newly made folder, in archive order, through minizip.
 * Each entry passes its name, type and declared size checks before its file is opened, and its
 * real bytes are counted again while they are inflated. The first breach ends the run with a
 * reason and leaves what was already written to the caller.
 */
#include "update/package_unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <memory>
#include <vector>

namespace update {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kUnixHost = 3;  // "version made by" high byte of an archive made on Unix
constexpr std::size_t kReadBlock = 1 << 16;

struct ZipClose {
  void operator()(void* zip) const { unzClose(zip); }
};

// Closes the descriptor however an entry's turn in the loop ends. A copy would close the same
// number twice, so it is built in place.
struct FdClose {
  int fd;
  ~FdClose() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

// The relative path of a safe entry name, empty when the name is unsafe.
fs::path SafeRelativePath(const std::string& name) {
  // A NUL inside the name would make c_str() stop early, so the path opened would differ from the
  // path checked.
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos ||
      name.find('\\') != std::string::npos) {
    return {};
  }
  const fs::path path(name);
  fs::path relative;
  for (const fs::path& part : path) {
    const std::string text = part.string();
    if (text == "..") {
      return {};
    }
    // Dropping empty and "." parts turns "./bin//tool/" into "bin/tool". A name such as "./"
    // leaves nothing and is refused like an unsafe one.
    if (!text.empty() && text != ".") {
      relative /= part;
    }
  }
  return relative;
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::string UnpackPackage(const fs::path& package, const fs::path& target,
                          const UnpackLimits& limits) {
  const std::unique_ptr<void, ZipClose> zip(unzOpen64(package.c_str()));
  if (!zip) {
    return "the package is not a zip archive";
  }
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) {
    return "the package's directory cannot be read";
  }
  if (global.number_entry > limits.max_entries) {
    return "the package holds too many entries";
  }
  std::error_code error;
  // create_directory returns false without an error when the folder already exists, so nothing is
  // unpacked over older content.
  if (!fs::create_directory(target, error) || error) {
    return "the new program folder cannot be made";
  }
  ::chmod(target.c_str(), 0755);

  std::uint64_t total = 0;
  std::vector<char> block(kReadBlock);
  for (int status = unzGoToFirstFile(zip.get()); status != UNZ_END_OF_LIST_OF_FILE;
       status = unzGoToNextFile(zip.get())) {
    if (status != UNZ_OK) {
      return "the package is damaged";
    }
    unz_file_info64 info{};
    char name_bytes[4096];
    if (unzGetCurrentFileInfo64(zip.get(), &info, name_bytes, sizeof name_bytes, nullptr, 0,
                                nullptr, 0) != UNZ_OK) {
      return "the package is damaged";
    }
    const std::string name(name_bytes,
                           std::min<std::size_t>(info.size_filename, sizeof name_bytes));
    const fs::path relative = SafeRelativePath(name);
    if (relative.empty()) {
      return "unsafe entry name: " + name;
    }
    const bool folder = name.back() == '/';
    mode_t mode = folder ? S_IFDIR : S_IFREG;
    if ((info.version >> 8) == kUnixHost && (info.external_fa >> 16) != 0) {
      // The upper 16 bits hold the Unix st_mode, which replaces the type taken from the trailing
      // slash. A link, or a mode without type bits, then fails the next test. Entries without this
      // mode have no execute bit and end up 0644.
      mode = static_cast<mode_t>(info.external_fa >> 16);
    }
    if (folder ? !S_ISDIR(mode) : !S_ISREG(mode)) {
      return "not a regular file or folder: " + name;
    }
    const fs::path path = target / relative;
    if (folder) {
      fs::create_directories(path, error);
      if (error) {
        return "cannot make folder " + name;
      }
      continue;
    }
    if (info.uncompressed_size > limits.max_entry_bytes) {
      return "entry too large: " + name;
    }
    fs::create_directories(path.parent_path(), error);
    if (error) {
      return "cannot make the folder of " + name;
    }
    // Only the execute bits count: 0100750 becomes 0755 and 0100640 becomes 0644, and a
    // set-user-id bit is dropped.
    const mode_t file_mode = (mode & 0111) != 0 ? 0755 : 0644;
    // O_EXCL makes a second entry of the same name fail instead of overwriting the first.
    const FdClose out{
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, file_mode)};
    if (out.fd < 0) {
      return "cannot write " + name;
    }
    if (unzOpenCurrentFile(zip.get()) != UNZ_OK) {
      return "the package is damaged at " + name;
    }
    std::uint64_t entry_bytes = 0;
    int read = 0;
    while ((read = unzReadCurrentFile(zip.get(), block.data(),
                                      static_cast<unsigned>(block.size()))) > 0) {
      entry_bytes += static_cast<std::uint64_t>(read);
      total += static_cast<std::uint64_t>(read);
      if (entry_bytes > limits.max_entry_bytes) {
        unzCloseCurrentFile(zip.get());
        return "entry too large: " + name;
      }
      // Tested before the block is written. With the default limits, four entries of 256 MiB reach
      // 1 GiB exactly and pass; one byte more is refused.
      if (total > limits.max_total_bytes) {
        unzCloseCurrentFile(zip.get());
        return "the package is too large";
      }
      if (!WriteAll(out.fd, block.data(), static_cast<std::size_t>(read))) {
        unzCloseCurrentFile(zip.get());
        return "cannot write " + name;
      }
    }
    // The close stands first so that it also runs after a read error. It reports a CRC mismatch
    // once the entry has been read to its end.
    if (unzCloseCurrentFile(zip.get()) != UNZ_OK || read < 0) {
      return "the package is damaged at " + name;
    }
    ::fchmod(out.fd, file_mode);  // whatever the umask took away
    if (::fsync(out.fd) != 0) {
      return "cannot write " + name;
    }
  }
  return {};
}

}  // namespace update
