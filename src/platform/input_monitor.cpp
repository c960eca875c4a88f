/*
 * Answers both questions with a fresh XScreenSaver query on the default root window. The
 * constructor checks once for the extension, and both methods rely on that result.
 */
#include "platform/input_monitor.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <memory>

namespace platform {
namespace {

struct XFreeDeleter {
  void operator()(void* data) const { XFree(data); }
};

}  // namespace

InputMonitor::InputMonitor(const std::string& display_name) : display_(display_name) {
  int event_base = 0;
  int error_base = 0;
  // True only with an open display, so the methods below test this flag alone before using
  // display_.
  extension_ = display_ && XScreenSaverQueryExtension(display_.get(), &event_base, &error_base);
}

bool InputMonitor::available() const { return extension_; }

std::optional<uint32_t> InputMonitor::IdleMilliseconds() {
  if (!extension_) {
    return std::nullopt;
  }
  // Allocated by Xlib, so it is released with XFree on each return path.
  const std::unique_ptr<XScreenSaverInfo, XFreeDeleter> info(XScreenSaverAllocInfo());
  if (!info ||
      !XScreenSaverQueryInfo(display_.get(), DefaultRootWindow(display_.get()), info.get())) {
    return std::nullopt;
  }
  return static_cast<uint32_t>(info->idle);
}

bool InputMonitor::IsScreenSaverRunning() {
  if (!extension_) {
    return false;
  }
  const std::unique_ptr<XScreenSaverInfo, XFreeDeleter> info(XScreenSaverAllocInfo());
  // A failed query or a disabled saver also counts as not running.
  return info &&
         XScreenSaverQueryInfo(display_.get(), DefaultRootWindow(display_.get()), info.get()) &&
         info->state == ScreenSaverOn;
}

}  // namespace platform
