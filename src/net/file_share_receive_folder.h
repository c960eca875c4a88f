#pragma once

#include "net/unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// A file being received into a folder. Its bytes go to a hidden temporary in that folder; Commit
// gives it its name, or the first free numbered one, without ever replacing an entry; a file
// that is not committed is removed when it goes, so an interrupted transfer leaves nothing.
class IncomingFile {
 public:
  // nullptr when the temporary cannot be made.
  static std::unique_ptr<IncomingFile> Create(int dir_fd, std::string name);
  ~IncomingFile();
  IncomingFile(const IncomingFile&) = delete;
  IncomingFile& operator=(const IncomingFile&) = delete;

  [[nodiscard]] bool Write(const char* data, std::size_t size);
  [[nodiscard]] uint64_t written() const { return written_; }
  // The name taken, nullopt when no name could be taken (the temporary is then removed).
  [[nodiscard]] std::optional<std::string> Commit();

 private:
  IncomingFile(UniqueFd dir, std::string name, std::string temp_name, UniqueFd fd);

  UniqueFd dir_;
  std::string name_;
  std::string temp_name_;
  UniqueFd fd_;
  uint64_t written_ = 0;
  bool committed_ = false;
};

// The folder on this side that a session's items are written below. Everything is made relative
// to the open folder (openat, mkdirat) from names that passed SafeItemName or SafeRelativePath,
// nothing existing is followed or overwritten, and a received folder always arrives as a new
// top folder of its own, so its files never mix with what was there.
class ReceiveFolder {
 public:
  // nullptr when path is not a folder that can be opened.
  static std::unique_ptr<ReceiveFolder> Open(const std::string& path);

  [[nodiscard]] const std::string& path() const { return path_; }

  // A file of the given (checked) name directly in this folder.
  [[nodiscard]] std::unique_ptr<IncomingFile> CreateFile(const std::string& name) const;

  // A new folder at the first free numbered form of name; it holds the files of a received
  // folder item. nullptr when none could be made.
  class Tree;
  [[nodiscard]] std::unique_ptr<Tree> CreateTree(const std::string& name) const;

 private:
  ReceiveFolder(std::string path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

  std::string path_;
  UniqueFd fd_;
};

class ReceiveFolder::Tree {
 public:
  Tree(std::string name, UniqueFd fd) : name_(std::move(name)), fd_(std::move(fd)) {}
  // The name the top folder took.
  [[nodiscard]] const std::string& name() const { return name_; }
  // A file at the (checked) segments below the top folder, its parent folders made as needed;
  // nullptr when a parent is not a folder made here.
  [[nodiscard]] std::unique_ptr<IncomingFile> CreateFile(
      const std::vector<std::string>& segments) const;

 private:
  std::string name_;
  UniqueFd fd_;
};

}  // namespace net
