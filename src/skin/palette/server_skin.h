#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skin {

// One skin of the update server's stock-skin set.
struct ServerSkin {
  int32_t id = 0;  // the stock table's id
  int32_t position = 0;
  std::string name;
  std::string package;     // the package's file name below the set's address
  std::string base_color;  // colour text as served
  std::string picture_bytes;
  std::string thumbnail_bytes;
  bool removed = false;  // no longer offered
};

// The server's set: its version (a decimal text, stored as received) and its skins.
struct ServerSkinSet {
  std::string version;
  std::vector<ServerSkin> skins;
};

}  // namespace skin
