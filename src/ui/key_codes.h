#pragma once

#include <QString>

#include <cstdint>

class QKeyEvent;

namespace ui {

// The framework's key codes. A key press is a Windows virtual-key code plus K_DELTA, with the
// modifier bits held at that moment; a typed character is its Unicode code (below K_DELTA);
// a release carries K_KEYUP as well. Stored values (the hot-key settings, "720983" being
// Ctrl+Alt+W = 0x57 + K_DELTA + K_CTRL + K_ALT) use this form.
inline constexpr uint32_t K_DELTA = 0x010000;
inline constexpr uint32_t K_CTRL = 0x020000;
inline constexpr uint32_t K_SHIFT = 0x040000;
inline constexpr uint32_t K_ALT = 0x080000;
inline constexpr uint32_t K_KEYUP = 0x100000;
inline constexpr uint32_t K_MODIFIERS = K_CTRL | K_SHIFT | K_ALT;

inline constexpr uint32_t K_BACKSPACE = K_DELTA + 0x08;
inline constexpr uint32_t K_TAB = 9;  // typed, like the framework's
inline constexpr uint32_t K_ENTER = 13;
inline constexpr uint32_t K_SHIFT_KEY = K_DELTA + 0x10;
inline constexpr uint32_t K_CTRL_KEY = K_DELTA + 0x11;
inline constexpr uint32_t K_ALT_KEY = K_DELTA + 0x12;
inline constexpr uint32_t K_ESCAPE = K_DELTA + 0x1B;
inline constexpr uint32_t K_SPACE = 32;
inline constexpr uint32_t K_PAGEUP = K_DELTA + 0x21;
inline constexpr uint32_t K_PAGEDOWN = K_DELTA + 0x22;
inline constexpr uint32_t K_END = K_DELTA + 0x23;
inline constexpr uint32_t K_HOME = K_DELTA + 0x24;
inline constexpr uint32_t K_LEFT = K_DELTA + 0x25;
inline constexpr uint32_t K_UP = K_DELTA + 0x26;
inline constexpr uint32_t K_RIGHT = K_DELTA + 0x27;
inline constexpr uint32_t K_DOWN = K_DELTA + 0x28;
inline constexpr uint32_t K_INSERT = K_DELTA + 0x2D;
inline constexpr uint32_t K_DELETE = K_DELTA + 0x2E;
inline constexpr uint32_t K_F1 = K_DELTA + 0x70;
inline constexpr uint32_t K_A = K_DELTA + 'A';
inline constexpr uint32_t K_C = K_DELTA + 'C';
inline constexpr uint32_t K_V = K_DELTA + 'V';
inline constexpr uint32_t K_X = K_DELTA + 'X';
inline constexpr uint32_t K_Y = K_DELTA + 'Y';
inline constexpr uint32_t K_Z = K_DELTA + 'Z';
inline constexpr uint32_t K_0 = K_DELTA + '0';

// The Windows virtual-key code of a Qt key (letters and digits are their ASCII capitals, the
// punctuation keys the US layout's OEM codes); 0 for a key that has none.
[[nodiscard]] uint32_t VirtualKeyOf(int qt_key, bool keypad = false);

// The two codes the framework delivers for one key event: the key (K_DELTA form, with the
// modifiers and, for a release, K_KEYUP; 0 when the key has no virtual-key code) and, for a
// press that types text, the character (0 otherwise).
struct FrameworkKeys {
  uint32_t key = 0;
  uint32_t character = 0;
};
[[nodiscard]] FrameworkKeys FrameworkKeysOf(const QKeyEvent& event);

// "Ctrl+", "Alt+", "Shift+" (in this order, for the modifiers held) and the key's name; empty
// for 0. A typed character (below K_DELTA) is named by itself.
[[nodiscard]] QString GetKeyDesc(uint32_t key);

// A stored hot key taken apart as the system's hot-key registration needs it: the low byte is
// the virtual key; the other bits except the three modifiers (K_DELTA among them) are ignored.
struct HotKey {
  uint32_t virtual_key = 0;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  friend bool operator==(const HotKey&, const HotKey&) = default;
};
[[nodiscard]] HotKey DecodeHotKey(uint32_t key);
[[nodiscard]] uint32_t EncodeHotKey(const HotKey& hot_key);  // with K_DELTA, as stored

}  // namespace ui
