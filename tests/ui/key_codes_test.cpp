/*
 * Checks the numeric key codes on their three paths: a stored hot key to its parts and back, a Qt
 * key event to a code and a character, and a code to the text that describes it. A code is a key
 * number with modifier bits added, so the expected values are mostly written as sums.
 */
#include "ui/key_codes.h"

#include "qt_test_app.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

TEST(KeyCodes, DecodesAndEncodesTheStoredHotKey) {
  // 720983 is 0xB0057: the low byte 0x57 is W, and 0xB0000 holds the key-delta bit, Ctrl and Alt.
  EXPECT_EQ(ui::DecodeHotKey(720983), (ui::HotKey{0x57, true, false, true}));  // Ctrl+Alt+W
  // Encoding sets the key-delta bit again, although the parts do not record it.
  EXPECT_EQ(ui::EncodeHotKey(ui::HotKey{0x57, true, false, true}), 720983u);
  // Without the key-delta bit the same hot key results; other high bits are ignored.
  EXPECT_EQ(ui::DecodeHotKey(720983 - ui::K_DELTA), ui::DecodeHotKey(720983));
  EXPECT_EQ(ui::DecodeHotKey(0x1000000 | 720983), ui::DecodeHotKey(720983));
  EXPECT_EQ(ui::GetKeyDesc(720983), "Ctrl+Alt+W");
}

TEST(KeyCodes, MapsQtKeyEventsToTheFrameworksCodes) {
  ui_test::EnsureApp();
  struct Case {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    uint32_t code;
    uint32_t character;
  };
  // Code and character are checked apart. A release gives no character, nor do Backspace and
  // Escape although Qt supplies a text for them, while Return gives K_ENTER. The keypad 5 has the
  // code K_DELTA + 0x65 but still the character '5'.
  const Case cases[] = {
      {QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, "", 0xB0041, 0},
      {QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", ui::K_A, 'a'},
      {QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a", ui::K_A | ui::K_KEYUP, 0},
      {QEvent::KeyPress, Qt::Key_F5, Qt::ShiftModifier, "", ui::K_F1 + 4 + ui::K_SHIFT, 0},
      // A lone modifier press is the bare key: Qt leaves the key's own modifier out.
      {QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, "", ui::K_CTRL_KEY, 0},
      {QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, "\b", ui::K_BACKSPACE, 0},
      {QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, "", ui::K_DELETE, 0},
      {QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b", ui::K_ESCAPE, 0},
      {QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", ui::K_DELTA + 0x0D, ui::K_ENTER},
      {QEvent::KeyPress, Qt::Key_Colon, Qt::ShiftModifier, ":", ui::K_DELTA + 0xBA + ui::K_SHIFT,
       ':'},
      {QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, "5", ui::K_DELTA + 0x65, '5'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Built by hand and passed straight to the mapping, so no widget, focus or event loop is
    // involved.
    const QKeyEvent event(c.type, c.key, c.modifiers, c.text);
    const ui::FrameworkKeys keys = ui::FrameworkKeysOf(event);
    EXPECT_EQ(keys.key, c.code);
    EXPECT_EQ(keys.character, c.character);
  }
}

TEST(KeyCodes, DescribesKeys) {
  EXPECT_EQ(ui::GetKeyDesc(0), "");
  // F12 is eleven past F1, and Ctrl is named before Shift whatever the order of the sum.
  EXPECT_EQ(ui::GetKeyDesc(ui::K_F1 + 11 + ui::K_SHIFT + ui::K_CTRL), "Ctrl+Shift+F12");
  EXPECT_EQ(ui::GetKeyDesc(ui::K_DELETE | ui::K_ALT), "Alt+Delete");
  EXPECT_EQ(ui::GetKeyDesc(ui::K_0 + 7), "7");
  EXPECT_EQ(ui::GetKeyDesc('q'), "q");
}

}  // namespace
