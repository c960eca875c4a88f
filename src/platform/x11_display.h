#pragma once

#include <string>

struct _XDisplay;

namespace platform {

// One connection to an X server for the monitors. Without a display (no server, no DISPLAY)
// the object is empty and every monitor reports "not available". X protocol errors on this
// connection are logged nowhere and never end the process; those of other connections in the
// process go to the error handler they had. One thread at a time.
class X11Display {
 public:
  // `name`: an X display such as ":1"; empty: $DISPLAY.
  explicit X11Display(const std::string& name = {});
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  [[nodiscard]] _XDisplay* get() const { return display_; }
  [[nodiscard]] explicit operator bool() const { return display_ != nullptr; }

 private:
  _XDisplay* display_ = nullptr;
};

}  // namespace platform
