#include "net/file_share_receive_folder.h"

#include "net/file_share_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace net {
namespace {

// Enough tries for a folder of many files of one name; past them the item fails.
constexpr int kMaxNumberedNames = 10000;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;

std::string TempNameFor(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  return "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
}

// The sub-folder segment of dir_fd, made when missing; a symlink or a file there fails.
UniqueFd OpenOrMakeFolder(int dir_fd, const std::string& segment) {
  if (::mkdirat(dir_fd, segment.c_str(), kFolderMode) != 0 && errno != EEXIST) {
    return {};
  }
  return UniqueFd(
      ::openat(dir_fd, segment.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

IncomingFile::IncomingFile(UniqueFd dir, std::string name, std::string temp_name, UniqueFd fd)
    : dir_(std::move(dir)),
      name_(std::move(name)),
      temp_name_(std::move(temp_name)),
      fd_(std::move(fd)) {}

std::unique_ptr<IncomingFile> IncomingFile::Create(int dir_fd, std::string name) {
  // The file keeps its own hold on its folder, which its name is later taken in.
  UniqueFd dir(::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0));
  if (!dir.valid()) {
    return nullptr;
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto temp_name = TempNameFor(name);
    UniqueFd fd(::openat(dir.get(), temp_name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
    if (fd.valid()) {
      return std::unique_ptr<IncomingFile>(
          new IncomingFile(std::move(dir), std::move(name), std::move(temp_name), std::move(fd)));
    }
    if (errno != EEXIST) {
      return nullptr;
    }
  }
  return nullptr;
}

IncomingFile::~IncomingFile() {
  if (!committed_) {
    fd_.Reset();
    ::unlinkat(dir_.get(), temp_name_.c_str(), 0);
  }
}

bool IncomingFile::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const auto n = ::write(fd_.get(), data, size);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    written_ += static_cast<uint64_t>(n);
  }
  return true;
}

std::optional<std::string> IncomingFile::Commit() {
  if (committed_ || ::fsync(fd_.get()) != 0) {
    return std::nullopt;
  }
  fd_.Reset();
  // A hard link is made only where no entry is, so the free name is taken atomically: two
  // transfers of one name each get their own, and nothing already there is replaced.
  for (int n = 0; n < kMaxNumberedNames; ++n) {
    auto candidate = NumberedName(name_, n);
    if (::linkat(dir_.get(), temp_name_.c_str(), dir_.get(), candidate.c_str(), 0) == 0) {
      ::unlinkat(dir_.get(), temp_name_.c_str(), 0);
      committed_ = true;
      return candidate;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  return std::nullopt;
}

std::unique_ptr<ReceiveFolder> ReceiveFolder::Open(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) {
    return nullptr;
  }
  return std::unique_ptr<ReceiveFolder>(new ReceiveFolder(path, std::move(fd)));
}

std::unique_ptr<IncomingFile> ReceiveFolder::CreateFile(const std::string& name) const {
  return IncomingFile::Create(fd_.get(), name);
}

std::unique_ptr<ReceiveFolder::Tree> ReceiveFolder::CreateTree(const std::string& name) const {
  for (int n = 0; n < kMaxNumberedNames; ++n) {
    auto candidate = NumberedName(name, n);
    if (::mkdirat(fd_.get(), candidate.c_str(), kFolderMode) == 0) {
      UniqueFd fd(
          ::openat(fd_.get(), candidate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!fd.valid()) {
        return nullptr;
      }
      return std::make_unique<Tree>(std::move(candidate), std::move(fd));
    }
    if (errno != EEXIST) {
      return nullptr;
    }
  }
  return nullptr;
}

std::unique_ptr<IncomingFile> ReceiveFolder::Tree::CreateFile(
    const std::vector<std::string>& segments) const {
  if (segments.empty()) {
    return nullptr;
  }
  UniqueFd parent;
  int dir_fd = fd_.get();
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    parent = OpenOrMakeFolder(dir_fd, segments[i]);
    if (!parent.valid()) {
      return nullptr;
    }
    dir_fd = parent.get();
  }
  return IncomingFile::Create(dir_fd, segments.back());
}

}  // namespace net
