#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

struct _XDisplay;
class QSocketNotifier;

namespace platform {

// System-wide hot keys: grabs of the X server's root window, for every combination of the
// Num Lock and Caps Lock states, on a connection of their own. Without an X11 desktop session
// (offscreen, Wayland) every registration fails and says why. UI thread.
class GlobalHotKeys {
 public:
  // The modifier words of a registration.
  enum Modifier : unsigned { kAlt = 1, kControl = 2, kShift = 4, kWin = 8 };

  GlobalHotKeys();
  ~GlobalHotKeys();
  GlobalHotKeys(const GlobalHotKeys&) = delete;
  GlobalHotKeys& operator=(const GlobalHotKeys&) = delete;

  // Registers hot key `id` for the Windows virtual key (letters, digits, F1-F24 and the common
  // named keys) with the modifiers; false, with the reason, when the key has no X equivalent
  // or another program holds it. A registered id is replaced.
  bool Register(int id, unsigned modifiers, unsigned virtual_key, std::string* reason = nullptr);
  void Unregister(int id);

  // Runs with the id when a registered key is pressed.
  std::function<void(int id)> WhenHotKey;

 private:
  struct Grab {
    unsigned keycode = 0;
    unsigned x_modifiers = 0;
  };
  void Ungrab(const Grab& grab);
  void OnReadable();

  _XDisplay* display_ = nullptr;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::map<int, Grab> grabs_;
  std::string unavailable_;  // why there is no display
};

// The X keysym of a Windows virtual key; 0 when there is none.
[[nodiscard]] unsigned long KeysymOfVirtualKey(unsigned virtual_key);

}  // namespace platform
