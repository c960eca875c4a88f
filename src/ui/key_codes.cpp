/*
 * Translates Qt key events into the framework's numeric key codes, and those codes into readable
 * names and hot-key parts. An event's Qt key is mapped to a virtual-key code by range arithmetic
 * or table search, then K_DELTA and the modifier bits are added; its text separately gives the
 * typed character. Naming a code works the other way, taking the bits off before looking at what
 * is left. The functions keep no state, and the tables are constant.
 */
#include "ui/key_codes.h"

#include <QKeyEvent>

#include <array>
#include <utility>

namespace ui {
namespace {

struct KeyName {
  uint32_t virtual_key;
  const char* name;
};

// Holds only keys that GetKeyDesc does not name by arithmetic, as it does letters, digits,
// function keys and keypad digits. Each code appears once, so the order of the entries does not
// matter.
constexpr std::array kKeyNames = {
    KeyName{0x08, "Backspace"}, KeyName{0x09, "Tab"},       KeyName{0x0D, "Enter"},
    KeyName{0x10, "Shift"},     KeyName{0x11, "Ctrl"},      KeyName{0x12, "Alt"},
    KeyName{0x13, "Pause"},     KeyName{0x14, "Caps Lock"}, KeyName{0x1B, "Esc"},
    KeyName{0x20, "Space"},     KeyName{0x21, "Page Up"},   KeyName{0x22, "Page Down"},
    KeyName{0x23, "End"},       KeyName{0x24, "Home"},      KeyName{0x25, "Left"},
    KeyName{0x26, "Up"},        KeyName{0x27, "Right"},     KeyName{0x28, "Down"},
    KeyName{0x2C, "Print"},     KeyName{0x2D, "Insert"},    KeyName{0x2E, "Delete"},
    KeyName{0x5B, "Win"},       KeyName{0x5D, "Menu"},      KeyName{0x6A, "Num *"},
    KeyName{0x6B, "Num +"},     KeyName{0x6D, "Num -"},     KeyName{0x6E, "Num ."},
    KeyName{0x6F, "Num /"},     KeyName{0x90, "Num Lock"},  KeyName{0x91, "Scroll Lock"},
    KeyName{0xBA, ";"},         KeyName{0xBB, "="},         KeyName{0xBC, ","},
    KeyName{0xBD, "-"},         KeyName{0xBE, "."},         KeyName{0xBF, "/"},
    KeyName{0xC0, "`"},         KeyName{0xDB, "["},         KeyName{0xDC, "\\"},
    KeyName{0xDD, "]"},         KeyName{0xDE, "'"},
};

struct QtKeyCode {
  int qt_key;
  uint32_t virtual_key;
};

// Qt names shifted punctuation by the character; the framework by the key, so both forms of a
// key map to its one OEM code (US layout).
constexpr std::array kQtKeys = {
    QtKeyCode{Qt::Key_Backspace, 0x08},    QtKeyCode{Qt::Key_Tab, 0x09},
    QtKeyCode{Qt::Key_Backtab, 0x09},      QtKeyCode{Qt::Key_Return, 0x0D},
    QtKeyCode{Qt::Key_Enter, 0x0D},        QtKeyCode{Qt::Key_Shift, 0x10},
    QtKeyCode{Qt::Key_Control, 0x11},      QtKeyCode{Qt::Key_Alt, 0x12},
    QtKeyCode{Qt::Key_AltGr, 0x12},        QtKeyCode{Qt::Key_Pause, 0x13},
    QtKeyCode{Qt::Key_CapsLock, 0x14},     QtKeyCode{Qt::Key_Escape, 0x1B},
    QtKeyCode{Qt::Key_Space, 0x20},        QtKeyCode{Qt::Key_PageUp, 0x21},
    QtKeyCode{Qt::Key_PageDown, 0x22},     QtKeyCode{Qt::Key_End, 0x23},
    QtKeyCode{Qt::Key_Home, 0x24},         QtKeyCode{Qt::Key_Left, 0x25},
    QtKeyCode{Qt::Key_Up, 0x26},           QtKeyCode{Qt::Key_Right, 0x27},
    QtKeyCode{Qt::Key_Down, 0x28},         QtKeyCode{Qt::Key_Print, 0x2C},
    QtKeyCode{Qt::Key_Insert, 0x2D},       QtKeyCode{Qt::Key_Delete, 0x2E},
    QtKeyCode{Qt::Key_Meta, 0x5B},         QtKeyCode{Qt::Key_Menu, 0x5D},
    QtKeyCode{Qt::Key_NumLock, 0x90},      QtKeyCode{Qt::Key_ScrollLock, 0x91},
    QtKeyCode{Qt::Key_Semicolon, 0xBA},    QtKeyCode{Qt::Key_Colon, 0xBA},
    QtKeyCode{Qt::Key_Equal, 0xBB},        QtKeyCode{Qt::Key_Plus, 0xBB},
    QtKeyCode{Qt::Key_Comma, 0xBC},        QtKeyCode{Qt::Key_Less, 0xBC},
    QtKeyCode{Qt::Key_Minus, 0xBD},        QtKeyCode{Qt::Key_Underscore, 0xBD},
    QtKeyCode{Qt::Key_Period, 0xBE},       QtKeyCode{Qt::Key_Greater, 0xBE},
    QtKeyCode{Qt::Key_Slash, 0xBF},        QtKeyCode{Qt::Key_Question, 0xBF},
    QtKeyCode{Qt::Key_QuoteLeft, 0xC0},    QtKeyCode{Qt::Key_AsciiTilde, 0xC0},
    QtKeyCode{Qt::Key_BracketLeft, 0xDB},  QtKeyCode{Qt::Key_BraceLeft, 0xDB},
    QtKeyCode{Qt::Key_Backslash, 0xDC},    QtKeyCode{Qt::Key_Bar, 0xDC},
    QtKeyCode{Qt::Key_BracketRight, 0xDD}, QtKeyCode{Qt::Key_BraceRight, 0xDD},
    QtKeyCode{Qt::Key_Apostrophe, 0xDE},   QtKeyCode{Qt::Key_QuoteDbl, 0xDE},
    QtKeyCode{Qt::Key_Exclam, '1'},        QtKeyCode{Qt::Key_At, '2'},
    QtKeyCode{Qt::Key_NumberSign, '3'},    QtKeyCode{Qt::Key_Dollar, '4'},
    QtKeyCode{Qt::Key_Percent, '5'},       QtKeyCode{Qt::Key_AsciiCircum, '6'},
    QtKeyCode{Qt::Key_Ampersand, '7'},     QtKeyCode{Qt::Key_Asterisk, '8'},
    QtKeyCode{Qt::Key_ParenLeft, '9'},     QtKeyCode{Qt::Key_ParenRight, '0'},
};

// Each of these Qt keys is also in kQtKeys with its main-keyboard meaning, where Key_Asterisk is
// '8', so this table has to be searched first for a keypad event.
constexpr std::array kKeypad = {
    QtKeyCode{Qt::Key_Asterisk, 0x6A}, QtKeyCode{Qt::Key_Plus, 0x6B},
    QtKeyCode{Qt::Key_Minus, 0x6D},    QtKeyCode{Qt::Key_Period, 0x6E},
    QtKeyCode{Qt::Key_Slash, 0x6F},
};

}  // namespace

// Goes from the most specific case to the most general. A keypad key that neither keypad step
// knows, such as Enter or an arrow, falls through to kQtKeys and gets the same code as its
// main-keyboard twin.
uint32_t VirtualKeyOf(int qt_key, bool keypad) {
  if (keypad && qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) {
    // Keypad 5 gives 0x60 + 5 = 0x65, while the 5 of the main row gives 0x35 further down.
    return 0x60 + (qt_key - Qt::Key_0);
  }
  if (keypad) {
    for (const auto& entry : kKeypad) {
      if (entry.qt_key == qt_key) {
        return entry.virtual_key;
      }
    }
  }
  if ((qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) ||
      (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)) {
    return static_cast<uint32_t>(qt_key);  // Qt uses the ASCII codes, as the virtual keys do
  }
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) {
    return 0x70 + (qt_key - Qt::Key_F1);
  }
  for (const auto& entry : kQtKeys) {
    if (entry.qt_key == qt_key) {
      return entry.virtual_key;
    }
  }
  return 0;
}

// Key and character are worked out independently, so one press can fill both: Shift+1 on a US
// layout gives '1' + K_DELTA + K_SHIFT as the key and '!' as the character.
FrameworkKeys FrameworkKeysOf(const QKeyEvent& event) {
  FrameworkKeys keys;
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  const uint32_t virtual_key = VirtualKeyOf(event.key(), modifiers.testFlag(Qt::KeypadModifier));
  // Modifiers go on only with a known key; otherwise a bare K_CTRL would break the rule that a key
  // without a code is 0.
  if (virtual_key != 0) {
    keys.key = K_DELTA + virtual_key;
    if (modifiers.testFlag(Qt::ControlModifier)) {
      keys.key |= K_CTRL;
    }
    if (modifiers.testFlag(Qt::ShiftModifier)) {
      keys.key |= K_SHIFT;
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
      keys.key |= K_ALT;
    }
    if (event.type() == QEvent::KeyRelease) {
      keys.key |= K_KEYUP;
    }
  }
  const QString text = event.text();
  if (event.type() == QEvent::KeyPress && !text.isEmpty()) {
    // UCS-4 makes a surrogate pair one code. Control characters are dropped by the test below,
    // except tab and Enter.
    const char32_t code = text.toUcs4().value(0);
    if (code >= 32 || code == K_TAB || code == K_ENTER) {
      keys.character = code;
    }
  }
  return keys;
}

QString GetKeyDesc(uint32_t key) {
  // Without this, 0 would count as a typed character below and give a string holding a NUL.
  if (key == 0) {
    return QString();
  }
  QString desc;
  if (key & K_CTRL) {
    desc += QStringLiteral("Ctrl+");
  }
  if (key & K_ALT) {
    desc += QStringLiteral("Alt+");
  }
  if (key & K_SHIFT) {
    desc += QStringLiteral("Shift+");
  }
  // K_KEYUP comes off as well, so a release is named like its press. K_SHIFT | (K_DELTA + 0x74)
  // leaves 0x10074, then 0x74, and ends as "Shift+F5".
  const uint32_t code = key & ~(K_MODIFIERS | K_KEYUP);
  if (code < K_DELTA) {
    const char32_t character = code;
    return desc + QString::fromUcs4(&character, 1);
  }
  const uint32_t virtual_key = code - K_DELTA;
  if ((virtual_key >= 'A' && virtual_key <= 'Z') || (virtual_key >= '0' && virtual_key <= '9')) {
    return desc + QChar(static_cast<char16_t>(virtual_key));
  }
  if (virtual_key >= 0x70 && virtual_key <= 0x87) {
    return desc + QStringLiteral("F%1").arg(virtual_key - 0x70 + 1);
  }
  if (virtual_key >= 0x60 && virtual_key <= 0x69) {
    return desc + QStringLiteral("Num %1").arg(virtual_key - 0x60);
  }
  for (const auto& entry : kKeyNames) {
    if (entry.virtual_key == virtual_key) {
      return desc + QLatin1String(entry.name);
    }
  }
  return desc + QStringLiteral("Key %1").arg(virtual_key);
}

// 720983 is 0xB0057: the low byte gives 0x57, K_CTRL and K_ALT are set, K_SHIFT is not.
// EncodeHotKey rebuilds the same number from these parts.
HotKey DecodeHotKey(uint32_t key) {
  return HotKey{key & 0xFF, (key & K_CTRL) != 0, (key & K_SHIFT) != 0, (key & K_ALT) != 0};
}

uint32_t EncodeHotKey(const HotKey& hot_key) {
  // The mask keeps the code in its byte: an unmasked 0x10057 plus K_DELTA would be 0x20057, which
  // reads as K_CTRL without K_DELTA.
  uint32_t key = K_DELTA + (hot_key.virtual_key & 0xFF);
  if (hot_key.ctrl) {
    key |= K_CTRL;
  }
  if (hot_key.shift) {
    key |= K_SHIFT;
  }
  if (hot_key.alt) {
    key |= K_ALT;
  }
  return key;
}

}  // namespace ui
