/*
 * Grabs keys on the X root window and reports presses through WhenHotKey. Register translates a
 * Windows key and modifiers to an X keycode and mask, grabs them once per lock state and records
 * the grab under its id. A socket notifier on the private connection calls OnReadable, which
 * matches key events against the recorded grabs. A failed constructor leaves display_ null and the
 * reason in unavailable_, which Register then hands out.
 */
#include "platform/global_hot_keys.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <array>

namespace platform {
namespace {

// The lock states a grab must not depend on: none, Caps Lock, Num Lock (Mod2), both.
constexpr std::array<unsigned, 4> kLockStates = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// Event states also carry lock and mouse button bits; masking with these four makes a state
// comparable with a grab's x_modifiers.
constexpr unsigned kModifierMask = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;

// Example: kControl | kAlt (3) becomes ControlMask | Mod1Mask (12). Unknown bits are dropped.
unsigned XModifiers(unsigned modifiers) {
  unsigned x = 0;
  if (modifiers & GlobalHotKeys::kControl) x |= ControlMask;
  if (modifiers & GlobalHotKeys::kShift) x |= ShiftMask;
  if (modifiers & GlobalHotKeys::kAlt) x |= Mod1Mask;
  if (modifiers & GlobalHotKeys::kWin) x |= Mod4Mask;
  return x;
}

// The protocol error of the grab being checked, caught on our connection only.
Display* g_checked_display = nullptr;
int g_checked_error = 0;
XErrorHandler g_outer_handler = nullptr;

// Xlib has one error handler for the whole process, so errors of other connections, such as Qt's,
// are passed on to the handler that was set before.
int CatchGrabError(Display* display, XErrorEvent* event) {
  if (display == g_checked_display) {
    g_checked_error = event->error_code;
    return 0;
  }
  return g_outer_handler != nullptr ? g_outer_handler(display, event) : 0;
}

}  // namespace

unsigned long KeysymOfVirtualKey(unsigned vk) {
  // Letters map to the lower-case keysyms: 'C' gives XK_a + 2, which is XK_c.
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + (vk - 0x60);
  // F1 to F24 are consecutive in both numberings: 0x74 gives XK_F1 + 4, which is XK_F5.
  if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
  switch (vk) {
    case 0x08:
      return XK_BackSpace;
    case 0x09:
      return XK_Tab;
    case 0x0D:
      return XK_Return;
    case 0x1B:
      return XK_Escape;
    case 0x20:
      return XK_space;
    case 0x21:
      return XK_Prior;
    case 0x22:
      return XK_Next;
    case 0x23:
      return XK_End;
    case 0x24:
      return XK_Home;
    case 0x25:
      return XK_Left;
    case 0x26:
      return XK_Up;
    case 0x27:
      return XK_Right;
    case 0x28:
      return XK_Down;
    case 0x2C:
      return XK_Print;
    case 0x2D:
      return XK_Insert;
    case 0x2E:
      return XK_Delete;
    case 0xBA:
      return XK_semicolon;
    case 0xBB:
      return XK_equal;
    case 0xBC:
      return XK_comma;
    case 0xBD:
      return XK_minus;
    case 0xBE:
      return XK_period;
    case 0xBF:
      return XK_slash;
    case 0xC0:
      return XK_grave;
    case 0xDB:
      return XK_bracketleft;
    case 0xDC:
      return XK_backslash;
    case 0xDD:
      return XK_bracketright;
    case 0xDE:
      return XK_apostrophe;
    default:
      return 0;
  }
}

GlobalHotKeys::GlobalHotKeys() {
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("xcb")) {
    unavailable_ = "the desktop session is not X11 (platform \"" + platform.toStdString() + "\")";
    return;
  }
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) {
    unavailable_ = "the X display cannot be opened";
    return;
  }
  XSelectInput(display_, DefaultRootWindow(display_), KeyPressMask);
  notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
  XFlush(display_);
}

GlobalHotKeys::~GlobalHotKeys() {
  if (display_ == nullptr) {
    return;
  }
  // Goes before the connection closes, so that it never watches a closed descriptor.
  notifier_.reset();
  for (const auto& [id, grab] : grabs_) {
    Ungrab(grab);
  }
  XCloseDisplay(display_);
}

bool GlobalHotKeys::Register(int id, unsigned modifiers, unsigned virtual_key,
                             std::string* reason) {
  const auto fail = [&](std::string why) {
    if (reason != nullptr) {
      *reason = std::move(why);
    }
    return false;
  };
  // The old grab is dropped first, so when the new one fails the id is left with no hot key.
  Unregister(id);
  if (display_ == nullptr) {
    return fail(unavailable_);
  }
  const unsigned long keysym = KeysymOfVirtualKey(virtual_key);
  const unsigned keycode = keysym != 0 ? XKeysymToKeycode(display_, keysym) : 0;
  if (keycode == 0) {
    return fail("the key has no equivalent on this keyboard");
  }
  const Grab grab{keycode, XModifiers(modifiers)};
  // Brings in errors of earlier requests while the previous handler is still set, so they are not
  // blamed on this grab.
  XSync(display_, False);
  g_checked_display = display_;
  g_checked_error = 0;
  g_outer_handler = XSetErrorHandler(CatchGrabError);
  for (const unsigned lock : kLockStates) {
    XGrabKey(display_, static_cast<int>(keycode), grab.x_modifiers | lock,
             DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
  }
  // Grab requests are buffered and fail asynchronously. This waits until the server has handled
  // all four, so an error reaches CatchGrabError before the handler is put back.
  XSync(display_, False);
  XSetErrorHandler(g_outer_handler);
  g_checked_display = nullptr;
  if (g_checked_error != 0) {
    // Some of the four lock variants may have succeeded; releasing them all keeps a registration
    // all or nothing.
    Ungrab(grab);
    return fail(g_checked_error == BadAccess ? "another program holds this key combination"
                                             : "the X server refused the key");
  }
  grabs_[id] = grab;
  return true;
}

void GlobalHotKeys::Unregister(int id) {
  const auto found = grabs_.find(id);
  if (found == grabs_.end()) {
    return;
  }
  Ungrab(found->second);
  grabs_.erase(found);
}

void GlobalHotKeys::Ungrab(const Grab& grab) {
  for (const unsigned lock : kLockStates) {
    XUngrabKey(display_, static_cast<int>(grab.keycode), grab.x_modifiers | lock,
               DefaultRootWindow(display_));
  }
  // A round trip, not a flush: once this returns the server has let the key go, so another
  // program (or connection) that asks for it next gets it.
  XSync(display_, False);
}

void GlobalHotKeys::OnReadable() {
  // Drains the queue completely: Xlib may read several events from the socket at once, and the
  // notifier does not fire again for those already in memory.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type != KeyPress) {
      continue;
    }
    // Ctrl with Num Lock on arrives as ControlMask | Mod2Mask (0x14) and is reduced to 0x04, the
    // recorded mask.
    const unsigned state = event.xkey.state & kModifierMask;
    for (const auto& [id, grab] : grabs_) {
      if (grab.keycode == event.xkey.keycode && grab.x_modifiers == state && WhenHotKey) {
        WhenHotKey(id);
        // One press reports one id, the lowest that matches. Leaving the loop here also lets the
        // callback register or unregister keys, since the map is not walked any further.
        break;
      }
    }
  }
}

}  // namespace platform
