#pragma once

#include "skin/data_loader.h"

#include <string>

namespace skin {

// The process-wide store's kind: reads skin files from the current skin folder, else from its
// package. UI thread.
class SkinDataLoader final : public jwbase::DataLoader {
 public:
  bool Read(const std::string& name, std::string& out) override;
};

}  // namespace skin
