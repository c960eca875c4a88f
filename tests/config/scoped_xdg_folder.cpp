/*
 * Keeps the variable's earlier value before overwriting it; the destructor restores it, or unsets
 * a variable that had none, so unset and empty stay distinct.
 */
#include "scoped_xdg_folder.h"

#include <cstdlib>
#include <utility>

namespace config_testing {

ScopedXdgFolder::ScopedXdgFolder(std::string variable) : variable_(std::move(variable)) {
  if (const char* old = std::getenv(variable_.c_str())) {
    old_value_ = old;
  }
  setenv(variable_.c_str(), folder_.path().c_str(), 1);
}

ScopedXdgFolder::~ScopedXdgFolder() {
  if (old_value_) {
    setenv(variable_.c_str(), old_value_->c_str(), 1);
  } else {
    unsetenv(variable_.c_str());
  }
}

}  // namespace config_testing
