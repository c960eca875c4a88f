#pragma once

#include "net/sigslot.h"

#include <functional>
#include <string>

namespace jwtalk {

// Follows the changes of the application and the user configuration for a window that cannot
// take signals itself; disconnects when destroyed. UI thread.
class ConfigWatch : public sigslot::has_slots<> {
 public:
  using Handler = std::function<void(const std::string& key, const std::string& value)>;
  explicit ConfigWatch(Handler handler);

 private:
  void OnChanged(const std::string& key, const std::string& value);

  Handler handler_;
};

}  // namespace jwtalk
