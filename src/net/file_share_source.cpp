/*
 * Answers share requests from local paths, with an open descriptor for a file or formatted text
 * for a folder's listing. The constructor walks each folder to total its size for the manifest. A
 * listing request walks the disk again, so its sizes can differ from the offered total if files
 * changed in between. Serve uses one index for both the item and its path, and the descriptor it
 * opens passes to the caller inside Body.
 */
#include "net/file_share_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace net {
namespace {

// Deeper trees are not offered: a bound on the descriptors a walk holds at once.
constexpr int kMaxFolderDepth = 64;
// Non-blocking so that a FIFO in a shared place cannot hang the open; it then fails the
// regular-file check.
constexpr int kOpenFile = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

UniqueFd OpenFolderAt(int dir_fd, const char* name) {
  return UniqueFd(::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Appends the regular files below dir_fd to out, with prefix holding the path segments from the
// root. False ends the whole walk and leaves prefix and out partly filled, so the caller must
// discard both.
bool Walk(int dir_fd, std::vector<std::string>& prefix, int depth, std::vector<ListingEntry>& out) {
  if (depth > kMaxFolderDepth) {
    return false;
  }
  // closedir closes the descriptor the stream was given. A duplicate goes to it, because dir_fd is
  // still needed below for fstatat and openat.
  UniqueFd own(::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0));
  if (!own.valid()) {
    return false;
  }
  DIR* dir = ::fdopendir(own.get());
  if (dir == nullptr) {
    return false;
  }
  (void)own.Release();  // the stream closes it
  // Names are gathered and the stream closed before recursing, so that no level keeps its stream
  // open while deeper ones run.
  std::vector<std::string> names;
  while (auto* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;
    }
    prefix.push_back(name);
    if (S_ISREG(st.st_mode)) {
      out.push_back({static_cast<uint64_t>(st.st_size), prefix});
    } else if (S_ISDIR(st.st_mode)) {
      // A subfolder that cannot be opened is skipped, but a failure inside an opened one fails the
      // whole walk.
      auto sub = OpenFolderAt(dir_fd, name.c_str());
      if (sub.valid() && !Walk(sub.get(), prefix, depth + 1, out)) {
        return false;
      }
    }
    prefix.pop_back();
  }
  return true;
}

// Type and size come from the open descriptor, so they describe the very file that will be read,
// even if its name is replaced meanwhile.
FileShareSource::Body OpenRegular(UniqueFd fd) {
  FileShareSource::Body body;
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return body;
  }
  body.status = 200;
  body.size = static_cast<uint64_t>(st.st_size);
  body.file = std::move(fd);
  return body;
}

}  // namespace

FileShareSource::FileShareSource(FileShareManifest manifest, std::vector<std::string> paths)
    : manifest_(std::move(manifest)), paths_(std::move(paths)) {
  for (std::size_t i = 0; i < manifest_.items.size() && i < paths_.size(); ++i) {
    auto& item = manifest_.items[i];
    if (item.type != FileShareItem::kFolder) {
      continue;
    }
    // A folder that cannot be walked stays in the manifest with size 0.
    item.size = 0;
    if (auto entries = ListFolder(paths_[i])) {
      for (const auto& entry : *entries) {
        item.size += entry.size;
      }
    }
  }
}

std::optional<std::vector<ListingEntry>> FileShareSource::ListFolder(const std::string& path) {
  UniqueFd root(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) {
    return std::nullopt;
  }
  std::vector<ListingEntry> entries;
  std::vector<std::string> prefix;
  if (!Walk(root.get(), prefix, 0, entries)) {
    return std::nullopt;
  }
  return entries;
}

FileShareSource::Body FileShareSource::Serve(const ShareRequest& request) const {
  if (request.index >= manifest_.items.size() || request.index >= paths_.size()) {
    return {};
  }
  const auto& item = manifest_.items[request.index];
  const auto& path = paths_[request.index];
  const bool folder = item.type == FileShareItem::kFolder;
  switch (request.kind) {
    case ShareRequest::kFile:
    case ShareRequest::kImage:
      if (folder) {
        return {};
      }
      return OpenRegular(UniqueFd(::open(path.c_str(), kOpenFile)));
    case ShareRequest::kListing: {
      auto entries = folder ? ListFolder(path) : std::nullopt;
      if (!entries) {
        return {};
      }
      Body body;
      body.status = 200;
      body.text = FormatListing(*entries);
      body.size = body.text.size();
      return body;
    }
    case ShareRequest::kFolderFile: {
      if (!folder || request.path.empty()) {
        return {};
      }
      UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      // Opens every segment but the last: for {"a", "b", "c.txt"} it steps into a, then b, and
      // leaves c.txt to the final openat. A single segment skips the loop.
      for (std::size_t i = 0; dir.valid() && i + 1 < request.path.size(); ++i) {
        dir = OpenFolderAt(dir.get(), request.path[i].c_str());
      }
      if (!dir.valid()) {
        return {};
      }
      return OpenRegular(
          UniqueFd(::openat(dir.get(), request.path.back().c_str(), kOpenFile | O_NOFOLLOW)));
    }
  }
  return {};
}

}  // namespace net
