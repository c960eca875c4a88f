#pragma once

#include "skin/data_loader.h"

#include <map>
#include <string>

namespace skin_test {

// A store whose skin files live in memory; the description is loaded from text.
class MemoryLoader : public jwbase::DataLoader {
 public:
  MemoryLoader() = default;
  explicit MemoryLoader(const std::string& info) { Load(info); }

  // Loads INFO text; fails the test when it does not parse.
  void Load(const std::string& info);
  // Loads and marks every cache stale, as a skin reload does.
  void Reload(const std::string& info);

  bool Read(const std::string& name, std::string& out) override;

  std::map<std::string, std::string> files;
  int reads = 0;
};

// The bytes of a w x h PNG filled with `argb`.
[[nodiscard]] std::string PngBytes(int width, int height, unsigned argb);

}  // namespace skin_test
