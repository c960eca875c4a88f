#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace net {

// One item a file-share session offers: a file, a picture or a folder with its files.
struct FileShareItem {
  enum Type : int { kFile = 0, kImage = 1, kFolder = 2 };
  int type = kFile;
  std::string name;
  uint64_t size = 0;  // a folder's size is the sum of its files'
  int width = 0;
  int height = 0;
  // The name under which the item is stored on this side: the one chosen in a save-as dialog,
  // or the free name the receiver took. Empty until known.
  std::string local_name;
};

// What a session offers, item by item, in the order both sides number them.
class FileShareManifest {
 public:
  // How a transfer row presents the manifest: 1 one file, 2 one picture or folder, 3 several
  // items with files and no folder, 4 several with folders and no file, 5 any other mix.
  enum Kind : int { kOneFile = 1, kOneOther = 2, kFiles = 3, kFolders = 4, kMixed = 5 };

  std::vector<FileShareItem> items;

  [[nodiscard]] int CountOf(int type) const;
  [[nodiscard]] Kind kind() const;
  [[nodiscard]] uint64_t total_size() const;
};

}  // namespace net
