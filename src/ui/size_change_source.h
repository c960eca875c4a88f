#pragma once

#include <functional>

namespace ui {

// What a control derives to tell its container that the size it needs has changed (its
// height for its width, say). Containers set the callback; controls run it after the change.
// Controls without this base never report. UI thread.
class SizeChangeSource {
 public:
  virtual ~SizeChangeSource() = default;
  std::function<void()> WhenSizeChange;

 protected:
  void NotifySizeChange() {
    if (WhenSizeChange) WhenSizeChange();
  }
};

}  // namespace ui
