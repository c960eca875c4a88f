// The chat input editor: undo, keys, layout, context menu, paste and drag.

#include "chat/chat_edit.h"
#include "chat/chat_paste_formats.h"
#include "chat/chat_rich_objects.h"
#include "chat/face_handle.h"
#include "support/qt_widget_app.h"
#include "ui/key_codes.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

using jwtalk::ChatEdit;
using namespace ui;

namespace {

// The offset keeps this key apart from the plain character 0x0D, because Key takes characters and
// key codes through the same argument.
constexpr uint32_t K_RETURN = K_DELTA + 0x0D;

// An editor whose books the tests can check.
class TestEdit : public ChatEdit {
 public:
  // Margins of zero let SetWrapWidth reckon with nothing but the scroll bar. The widget is shown
  // because Qt holds back resize events of a hidden widget, and the tests need a new width to
  // count at once.
  TestEdit() {
    resize(300, 120);
    SetMargins(0);
    show();
  }

  // Every placeholder has exactly one entry and every entry its placeholder.
  [[nodiscard]] bool ObjectsInStep() const {
    // Checked first because the loop below indexes lines by the editor's own line count.
    if (lines.size() != static_cast<std::size_t>(GetLineCount())) {
      return false;
    }
    for (int line = 0; line < GetLineCount(); ++line) {
      const std::u16string& text = GetUtf16Line(line);
      std::size_t placeholders = 0;
      for (int c = 0; c < static_cast<int>(text.size()); ++c) {
        if (text[c] == kPlaceholder) {
          ++placeholders;
          if (FindObject(line, c) == nullptr) {
            return false;
          }
        }
      }
      // The other direction: an entry must lie within its paragraph and point at a placeholder.
      // The bound is tested before the character is read, so a stale column behind the end gives
      // false instead of a read out of range.
      for (const ObjectEntry& entry : lines[line].objects) {
        if (entry.column >= static_cast<int>(text.size()) || text[entry.column] != kPlaceholder) {
          return false;
        }
      }
      // Equal counts rule out doubled entries, which both loops let through. With one placeholder
      // at column 1 and two entries for column 1 each lookup succeeds, but 1 differs from 2.
      if (placeholders != lines[line].objects.size()) {
        return false;
      }
    }
    return true;
  }
  // The caret and the paragraph heights as kept equal them laid out anew.
  [[nodiscard]] bool LayoutAsFresh() {
    // Reads one height per paragraph and then the caret's x and y. Called on both sides of the
    // reset, it compares what the edits left behind with what a full layout gives.
    const auto measure = [this] {
      std::vector<int> figures;
      for (int line = 0; line < GetLineCount(); ++line) {
        figures.push_back(GetHeight(line));
      }
      const QPoint caret = GetCaretPoint(GetCursor());
      figures.push_back(caret.x());
      figures.push_back(caret.y());
      return figures;
    };
    const std::vector<int> kept = measure();
    SetAfter(after);  // forgets every layout
    return measure() == kept;
  }
  // Formats the paragraph into a local result, so it reports the columns at which the rows start
  // without relying on a kept layout.
  [[nodiscard]] std::vector<int> Rows(int line) const {
    Formatted f;
    Format(line, f);
    return f.row_start;
  }
  // Takes the width wanted for the text. The widget has to be wider by the scroll bar whenever
  // that is showing, since the bar takes its room from the same width.
  void SetWrapWidth(int width) {
    resize(width + (ScrollBar().isHidden() ? 0 : ScrollBar().width()), height());
  }
  [[nodiscard]] int WrapWidth() const { return cx; }
};

// The whole text with each object as its placeholder U+FFF5, so a test can see where objects stand
// but not which they are; GetRange hands out the objects too.
std::u16string Text(const ChatEdit& e) { return e.Get(0, e.GetLength()); }

// An emoticon with a single picture of 18 by 18 pixels. Tests that must tell two emoticons apart
// give them different codes.
ChatEdit::Object Face(const char16_t* code = u":)") {
  jwtalk::FaceEx face;
  face.code = code;
  QImage picture(18, 18, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::yellow);
  face.frames.emplace_back(picture, 0);
  return jwtalk::MakeFaceObject(face);
}

// As Face, but as wide as asked, for an object that does not fit into a row at all.
ChatEdit::Object FaceOfWidth(int width) {
  jwtalk::FaceEx face;
  face.code = u":)";
  QImage picture(width, 18, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::yellow);
  face.frames.emplace_back(picture, 0);
  return jwtalk::MakeFaceObject(face);
}

// Sends one Key call per UTF-16 unit, so each character becomes an undo step of its own, unlike a
// single InsertText. A line break goes in as Shift+Return because that breaks the line whatever
// enterBreaksLine says.
void Type(ChatEdit& e, const std::u16string& text) {
  for (char16_t c : text) {
    e.Key(c == u'\n' ? static_cast<int>(K_SHIFT | K_RETURN) : c);
  }
}

class ChatEditTest : public ::testing::Test {
 protected:
  // Widgets and the clipboard need the application object, so it has to exist before a test body
  // builds its editor.
  void SetUp() override { testing_support::EnsureWidgetApp(); }
};

TEST_F(ChatEditTest, BackspaceOverAnEmoticonUndoesAndRedoes) {
  TestEdit e;
  Type(e, u"ab");
  e.InsertObject(Face(), 1, true);
  // An empty selection at 3 that is then cleared leaves the caret at the end of the three
  // positions, so one K_LEFT brings it to 2, just behind the emoticon at 1.
  e.SetSelection(3, 3);
  e.ClearSelection();
  EXPECT_EQ(Text(e), u"a\uFFF5b");
  e.Key(K_LEFT);  // behind the emoticon
  e.Key(K_BACKSPACE);
  EXPECT_EQ(Text(e), u"ab");
  EXPECT_TRUE(e.ObjectsInStep());
  e.Key(K_CTRL | K_Z);
  std::vector<ChatEdit::Object> objects;
  // GetRange is used after the undo because the placeholder alone would not show that the object
  // itself came back with it.
  EXPECT_EQ(e.GetRange(0, 3, objects), u"a\uFFF5b");
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->data().type, "face_image");
  e.Key(K_CTRL | K_Y);
  EXPECT_EQ(Text(e), u"ab");
  EXPECT_TRUE(e.ObjectsInStep());
}

TEST_F(ChatEditTest, UndoStepsOfTypingPastingAndReplacing) {
  TestEdit e;
  Type(e, u"abc");
  // Type made three records, so one Undo takes away the c alone.
  e.Undo();
  EXPECT_EQ(Text(e), u"ab") << "one key at a time";

  // A paste over a selection with an object in it takes two steps.
  e.InsertObject(Face(), 1, true);
  e.SetSelection(0, 3);
  const std::u16string pasted = u"XYZ";
  e.InsertText(&pasted);
  EXPECT_EQ(Text(e), u"XYZ");
  // The first Undo removes XYZ and leaves the text empty, the second brings back the replaced
  // selection together with its emoticon.
  e.Undo();
  EXPECT_EQ(Text(e), u"");
  e.Undo();
  std::vector<ChatEdit::Object> objects;
  EXPECT_EQ(e.GetRange(0, e.GetLength(), objects), u"a\uFFF5b");
  EXPECT_EQ(objects.size(), 1u);

  // A code replaced by an emoticon comes back as its code in one step.
  TestEdit f;
  Type(f, u"hi :)");
  f.ReplaceWithObject(Face(), 0, 3, 2);
  EXPECT_EQ(Text(f), u"hi \uFFF5");
  EXPECT_EQ(f.GetCursor(), 4);
  f.Undo();
  EXPECT_EQ(Text(f), u"hi :)");
  EXPECT_TRUE(f.ObjectsInStep());
}

TEST_F(ChatEditTest, CrossLineDeleteKeepsTheObjectsBehindIt) {
  TestEdit e;
  Type(e, u"abc\ndef\nghi");
  e.InsertObject(Face(u":("), e.GetPos(2, 2), true);  // gh<obj>i
  e.InsertObject(Face(), e.GetPos(0, 1), true);       // a<obj>bc
  e.SetSelection(2, e.GetPos(2, 1));                  // from "bc" into "ghi"
  e.Key(K_DELETE);
  std::vector<ChatEdit::Object> objects;
  EXPECT_EQ(e.GetRange(0, e.GetLength(), objects), u"a\uFFF5h\uFFF5i");
  ASSERT_EQ(objects.size(), 2u);
  // The code proves that the second object is still the one from the last line. A count of two
  // would also hold if the entries had been mixed up.
  EXPECT_EQ(jwtalk::RichObjectValue(*objects[1]).value<jwtalk::FaceEx>().code, u":(");
  EXPECT_TRUE(e.ObjectsInStep());
  e.Undo();
  EXPECT_EQ(e.GetRange(0, e.GetLength(), objects), u"a\uFFF5bc\ndef\ngh\uFFF5i");
}

TEST_F(ChatEditTest, RandomEditsKeepObjectsAndLayoutInStepAndUndoToTheStart) {
  TestEdit e;
  // The fixed seed makes the run repeatable, so the step named in a failure can be reached again.
  std::mt19937 random(20240305);
  // Gives 0 to n - 1. n must be above zero, as the modulo would otherwise divide by zero; callers
  // therefore add 1 to a length or test it first.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 10000; ++step) {
    const int len = e.GetLength();
    switch (pick(9)) {
      case 0:
      case 1:
        // The two ends come in either order and may be equal. Clearing the selection turns this
        // into a random caret position for the key that follows.
        e.SetSelection(pick(len + 1), pick(len + 1));
        e.ClearSelection();
        // Picks a, b, a blank or a CJK character, which between them reach the different wrapping
        // rules; index 4, the terminator, is out of pick's range.
        e.Key(u"ab \u4E2D"[pick(4)]);
        break;
      case 2:
        e.Key(K_SHIFT | K_RETURN);
        break;
      case 3:
        e.InsertObject(Face(), pick(len + 1), true);
        break;
      case 4:
        e.Key(K_BACKSPACE);
        break;
      case 5: {
        // When both picks are equal nothing is selected, and Delete then acts on what stands
        // behind the caret.
        e.SetSelection(pick(len + 1), pick(len + 1));
        e.Key(K_DELETE);
        break;
      }
      case 6:
        e.Undo();
        break;
      case 7:
        e.Redo();
        break;
      default: {
        const int line = pick(e.GetLineCount());
        const int length = e.GetLineLength(line);
        // An empty paragraph has no column to pick, and pick(0) would divide by zero.
        if (length > 0) {
          const int column = pick(length);
          // The count runs from 0 to what is left of the line. With length 5 and column 3 it is 0,
          // 1 or 2, so the range does not pass the line's end.
          e.ReplaceWithObject(Face(), line, column, pick(length - column + 1));
        }
        break;
      }
    }
    ASSERT_TRUE(e.ObjectsInStep()) << "step " << step;
    // The check itself lays everything out anew, so the next step starts from fresh layouts and a
    // failure belongs to the edit of its own step.
    ASSERT_TRUE(e.LayoutAsFresh()) << "step " << step;
  }
  // The cap of twice the number of edits ends the loop even if Undo stopped making progress; the
  // expectation below then fails instead of the test hanging.
  for (int i = 0; i < 20000 && e.GetLength() > 0; ++i) {
    e.Undo();
  }
  EXPECT_EQ(Text(e), u"");
  EXPECT_TRUE(e.ObjectsInStep());
}

// One key press in one mode: consumed is the expected return value of Key, where false leaves the
// key to the owner, and text is the whole content afterwards, beginning with the a typed
// beforehand.
struct KeyCase {
  bool enter_breaks;
  uint32_t key;
  bool consumed;
  const char16_t* text;
};

TEST_F(ChatEditTest, EnterKeysInBothModes) {
  // enterBreaksLine swaps the roles of Return and Ctrl+Return: one breaks the line, the other
  // comes back unconsumed with the text unchanged. Shift+Return breaks the line in both modes.
  const KeyCase cases[] = {
      {true, K_RETURN, true, u"a\n"},           {true, K_CTRL | K_RETURN, false, u"a"},
      {true, K_SHIFT | K_RETURN, true, u"a\n"}, {false, K_RETURN, false, u"a"},
      {false, K_CTRL | K_RETURN, true, u"a\n"}, {false, K_SHIFT | K_RETURN, true, u"a\n"},
  };
  for (const KeyCase& c : cases) {
    TestEdit e;
    e.enterBreaksLine = c.enter_breaks;
    Type(e, u"a");
    EXPECT_EQ(e.Key(static_cast<int>(c.key)), c.consumed) << c.key << " " << c.enter_breaks;
    EXPECT_EQ(Text(e), c.text) << c.key << " " << c.enter_breaks;
  }
}

TEST_F(ChatEditTest, EditingKeys) {
  TestEdit e;
  // Up at the start and Down at the end are the owner's only when asked.
  EXPECT_TRUE(e.Key(K_UP));
  EXPECT_TRUE(e.Key(K_DOWN));
  // In an empty editor the caret is on the first and the last row at once, so both keys are at
  // their edge and both are now handed back.
  e.upDownLeaves = true;
  EXPECT_FALSE(e.Key(K_UP));
  EXPECT_FALSE(e.Key(K_DOWN));
  EXPECT_TRUE(e.Key(K_BACKSPACE)) << "nothing to do, still consumed";

  Type(e, u"hello world");
  // The run of letters goes and the blank before it stays, in contrast to the CJK case below,
  // where the blank belongs to the run being removed.
  e.Key(K_CTRL | K_BACKSPACE);
  EXPECT_EQ(Text(e), u"hello ");
  Type(e, u"中文字");
  e.Key(K_CTRL | K_BACKSPACE);
  EXPECT_EQ(Text(e), u"hello") << "a run of non-letters: CJK and the blank before it";

  // Kept as typed, the character would be a placeholder without an object entry, which breaks the
  // rule ObjectsInStep checks.
  e.Key(0xFFF5);
  EXPECT_EQ(Text(e), u"hello ") << "a typed placeholder is a blank";
  e.Key(0x7568, 3);
  EXPECT_EQ(Text(e), u"hello \u7568\u7568\u7568") << "the repeat count, no more";
  e.ClearText();
  Type(e, u"abc123");
  // The run of non-letters "123" goes and the deletion stops at the c.
  e.Key(K_CTRL | K_BACKSPACE);
  EXPECT_EQ(Text(e), u"abc") << "digits are not letters";
}

TEST_F(ChatEditTest, SurrogatePairsStayWhole) {
  TestEdit e;
  const std::u16string text = u"a\U0001F600b";
  e.InsertText(&text);
  // Lengths and positions count UTF-16 units: the emoji takes units 1 and 2, so the four units are
  // a, the pair and b.
  ASSERT_EQ(e.GetLength(), 4);
  e.Key(K_LEFT);
  // The first K_LEFT goes from 4 to 3, the second from 3 to 1. Position 2 would lie inside the
  // pair, and an edit there would leave half a character.
  e.Key(K_LEFT);
  EXPECT_EQ(e.GetCursor(), 1) << "over the pair in one step";
  e.Key(K_RIGHT);
  EXPECT_EQ(e.GetCursor(), 3);
  e.Key(K_BACKSPACE);
  EXPECT_EQ(Text(e), u"ab");
  e.ClearText();
  e.InsertText(&text);
  // Sets the caret right before the pair, so that Delete has to take units 1 and 2 together.
  e.SetSelection(1, 1);
  e.ClearSelection();
  e.Key(K_DELETE);
  EXPECT_EQ(Text(e), u"ab") << "Delete takes the pair whole";
  e.SetWrapWidth(1);
  for (int row : e.Rows(0)) {
    EXPECT_FALSE(e.GetUtf16Line(0)[row] >= 0xDC00 && e.GetUtf16Line(0)[row] <= 0xDFFF);
  }
}

TEST_F(ChatEditTest, InputMethodCommitAndPreedit) {
  TestEdit e;
  e.show();
  // A composition that is still open: the event carries a preedit string and no commit string, so
  // the document must stay empty.
  QInputMethodEvent preedit(QStringLiteral("zhong"), {});
  QApplication::sendEvent(&e, &preedit);
  EXPECT_EQ(Text(e), u"") << "the preedit is not text";
  QInputMethodEvent commit;
  // A placeholder in committed text becomes a blank, as with a typed one, because no object comes
  // with it.
  commit.setCommitString(QStringLiteral("中\uFFF5文"));
  QApplication::sendEvent(&e, &commit);
  EXPECT_EQ(Text(e), u"中 文");
  e.Undo();
  EXPECT_EQ(Text(e), u"") << "one undo record";
  e.InsertText(nullptr);
  EXPECT_TRUE(e.inputMethodQuery(Qt::ImEnabled).toBool());
  EXPECT_EQ(e.inputMethodQuery(Qt::ImCursorPosition).toInt(), e.GetCursor());
  // Input methods use this rectangle to place their own window by the caret, so it has to be valid
  // even with no text.
  EXPECT_TRUE(e.inputMethodQuery(Qt::ImCursorRectangle).toRect().isValid());
}

TEST_F(ChatEditTest, WrapTable) {
  TestEdit e;
  // Widths are built from the measured advances of the editor's own font, so the table does not
  // depend on which font the machine has.
  const QFontMetrics fm(e.GetFont());
  const int latin = fm.horizontalAdvance(QLatin1Char('a'));
  const int cjk = fm.horizontalAdvance(QChar(0x4E2D));
  struct Case {
    std::u16string text;
    int width;
    std::vector<int> rows;
  };
  // In the second case four widths hold "aa a". The next character overflows, so the row is cut
  // behind the blank at column 2 and the second row starts at 3.
  const std::vector<Case> cases = {
      {u"aaaaaaaaaa", 4 * latin, {0, 4, 8}},   // a word without blanks is cut where it overflows
      {u"aa aaaa", 4 * latin, {0, 3}},         // else just after the last blank
      {u"中文中文中", 2 * cjk, {0, 2, 4}},      // CJK anywhere
      {u"a\uFFF5", latin + 5, {0, 1}},         // an object starts its own row
      {u"\uFFF5a", 20, {0, 1}},                // a first character wider than the row stays
  };
  for (const Case& c : cases) {
    e.ClearText();
    e.SetWrapWidth(c.width);
    // A wrap width below the height of the default font is raised to that height. The check makes
    // plain which width the rows were measured at.
    ASSERT_EQ(e.WrapWidth(), std::max(c.width, QFontMetrics(QFont()).height()));
    std::u16string plain = c.text;
    // The text goes in piece by piece because InsertText would turn a placeholder into a blank; an
    // object has to enter through InsertObject. At index 0 it is 40 pixels wide, more than the row
    // of its case, and elsewhere 18.
    for (std::size_t i = 0; i < plain.size(); ++i) {
      if (plain[i] == ChatEdit::kPlaceholder) {
        e.InsertObject(i == 0 ? FaceOfWidth(40) : Face(), static_cast<int>(i), false);
      } else {
        const std::u16string one(1, plain[i]);
        e.InsertText(&one);
      }
      // InsertText writes at the caret, so the caret is put behind the piece just added whichever
      // call added it.
      e.SetSelection(static_cast<int>(i + 1), static_cast<int>(i + 1));
      e.ClearSelection();
    }
    EXPECT_EQ(e.Rows(0), c.rows) << QString::fromStdU16String(c.text).toStdString();
  }
}

TEST_F(ChatEditTest, MousePositionsByCharacterHalves) {
  TestEdit e;
  const QFontMetrics fm(e.GetFont());
  const int w = fm.horizontalAdvance(QLatin1Char('a'));
  // Four characters per row, but not less than the font's height, below which the editor would not
  // wrap and the expected width would be off.
  e.SetWrapWidth(std::max(4 * w, fm.height()));
  const std::u16string text = u"aa aaaa";
  e.InsertText(&text);
  // The positions below hold for just these two rows, "aa " and "aaaa", so the test stops here if
  // the wrapping differs.
  ASSERT_EQ(e.Rows(0), (std::vector<int>{0, 3}));
  bool hit = false;
  // A quarter into the first character is its left half and gives the position before it; w - 1 is
  // in the right half and gives the one behind it.
  EXPECT_EQ(e.GetMousePos(QPoint(w / 4, 2), &hit), 0);
  EXPECT_TRUE(hit);
  EXPECT_EQ(e.GetMousePos(QPoint(w - 1, 2), &hit), 1);
  // Position 3 is the start of the second row, so returning it would set the caret one row below
  // the click. The row therefore ends at 2, before its blank.
  EXPECT_EQ(e.GetMousePos(QPoint(e.WrapWidth() - 1, 2), &hit), 2)
      << "beyond a row that ends with a blank: before the blank";
  EXPECT_FALSE(hit);
  EXPECT_EQ(e.GetMousePos(QPoint(e.WrapWidth() - 1, fm.height() + 2)), 7);
  EXPECT_EQ(e.GetMousePos(QPoint(1, 500)), 7) << "below everything: the end";
}

TEST_F(ChatEditTest, ContextMenuLabelsAndStates) {
  TestEdit e;
  QApplication::clipboard()->clear();
  // Builds the menu anew on each call, since the states depend on selection, clipboard and
  // read-only mode at that moment. A plus marks an enabled entry, a minus a disabled one;
  // separators are left out.
  auto labels = [&] {
    QMenu menu;
    e.ContextMenu(menu);
    std::vector<std::string> out;
    for (QAction* a : menu.actions()) {
      if (!a->isSeparator()) {
        out.push_back(a->text().toStdString() + (a->isEnabled() ? "+" : "-"));
      }
    }
    return out;
  };
  EXPECT_EQ(labels(), (std::vector<std::string>{"  Cut-", "  Copy-", "  Paste-", "  Delete-",
                                                "  Select all-"}));
  Type(e, u"abc");
  e.SetSelection(0, 2);
  auto* bitmap = new QMimeData;
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  bitmap->setImageData(picture);
  // The clipboard takes ownership of the mime data, so the test does not delete it.
  QApplication::clipboard()->setMimeData(bitmap);
  EXPECT_EQ(labels(), (std::vector<std::string>{"  Cut+", "  Copy+", "  Paste+", "  Delete+",
                                                "  Select all+"}));
  // Paste was enabled for the bitmap, yet nothing is converted. The selected "ab" must survive as
  // well: a paste without a result may not delete the selection.
  e.Paste();
  EXPECT_EQ(Text(e), u"abc") << "a bitmap pastes nothing";
  // Read-only mode turns off the entries that change the text. Copy stays enabled because the
  // selection is still there.
  e.SetReadOnly();
  EXPECT_EQ(labels(), (std::vector<std::string>{"  Cut-", "  Copy+", "  Paste-", "  Delete-",
                                                "  Select all+"}));
}

TEST_F(ChatEditTest, RichEditFormatElements) {
  const std::string text0 = "<EditElement type=\"0\"><![CDATA[hi 你]]></EditElement>";
  const std::string pic1 =
      "<EditElement type=\"1\" filepath=\"C:\\a.png\" shortcut=\"\"></EditElement>";
  auto face2 = [](const std::string& n) {
    return "<EditElement type=\"2\" sysfaceindex=\"" + n +
           "\" filepath=\"\" shortcut=\"\"></EditElement>";
  };
  struct Case {
    std::string data;
    std::vector<std::u16string> pieces;
  };
  // The picture element gives no piece, and the unknown face index 999 gives the same code as
  // index 14. An element that is cut off is dropped while the whole ones before it are kept. The
  // last case passes its length because the string would otherwise end at the zero.
  const std::vector<Case> cases = {
      {text0 + pic1 + face2("2") + face2("999"), {u"hi 你", u"/se", u"/wx"}},
      {text0 + "<EditElement type=\"0\"><![CDATA[cut off", {u"hi 你"}},
      {face2("14") + "<EditElement type=\"2\" sysfaceindex=\"1", {u"/wx"}},
      {text0.substr(0, 20), {}},
      {std::string("x\0", 2) + text0, {}},  // the data ends at its zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jwtalk::ParseRichEditFormat(c.data), c.pieces) << c.data;
  }
}

TEST_F(ChatEditTest, HtmlFragments) {
  const std::string start = "Version:0.9\n<!--StartFragment-->";
  // No value means that the fragment cannot be converted, which is not the same as an empty list:
  // Paste then goes on to the next format.
  struct Case {
    std::string data;
    std::optional<std::vector<std::u16string>> pieces;
  };
  // Text behind the last tag may run to the end of the data, so an unclosed span still converts. A
  // b tag makes the whole fragment fail, even the text before it, and an image is skipped unless
  // its tag is cut off.
  const std::vector<Case> cases = {
      {start + "<span>abc<br>def", std::vector<std::u16string>{u"abc", u"\n", u"def"}},
      {start + "<span>abc<br>def</span>", std::vector<std::u16string>{u"abc", u"\n", u"def"}},
      {start + "abc", std::nullopt},
      {start + "<span>abc<b>x</b>", std::nullopt},
      {start + "<span><img src=\"file:///C:/x.png\">ok", std::vector<std::u16string>{u"ok"}},
      {start + "<span><img src=\"file:///C:/x.png", std::nullopt},
      {start, std::nullopt},
      {"no fragment", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jwtalk::ParseHtmlFragment(c.data), c.pieces) << c.data;
  }
}

TEST_F(ChatEditTest, EveryCutOffOfTheFormatsStopsAtItsEnd) {
  const std::string samples[] = {
      "<EditElement type=\"0\"><![CDATA[hi]]></EditElement><EditElement type=\"2\" "
      "sysfaceindex=\"14\" filepath=\"\" shortcut=\"\"></EditElement><EditElement "
      "type=\"1\" filepath=\"C:\\a.png\" shortcut=\"\"></EditElement>",
      "<!--StartFragment--><span>abc<br>def<img src=\"file:///C:/x.png\">ghi</span>",
  };
  for (const std::string& sample : samples) {
    // Runs from no bytes at all up to and including the full sample, so each tag, attribute and
    // CDATA mark is cut at each of its places.
    for (std::size_t n = 0; n <= sample.size(); ++n) {
      // Exactly n bytes on the heap: a read past them is caught.
      const std::vector<char> cut(sample.begin(), sample.begin() + static_cast<long>(n));
      // The view has no terminating zero behind it, so a parser must go by the length. The results
      // are dropped; what counts is that both calls return.
      const std::string_view data(cut.data(), cut.size());
      (void)jwtalk::ParseRichEditFormat(data);
      (void)jwtalk::ParseHtmlFragment(data);
    }
  }
}

TEST_F(ChatEditTest, PasteTakesTheFirstFormatThatConverts) {
  TestEdit e;
  // Offers the given formats and the plain text together and returns what ends up in an emptied
  // editor, so the result shows which format was used.
  auto paste = [&](std::initializer_list<std::pair<const char*, std::string>> formats,
                   const char* text) {
    e.ClearText();
    auto* mime = new QMimeData;
    for (const auto& [format, data] : formats) {
      mime->setData(QString::fromLatin1(format), QByteArray::fromStdString(data));
    }
    if (text != nullptr) {
      mime->setText(QString::fromUtf8(text));
    }
    QApplication::clipboard()->setMimeData(mime);
    e.Paste();
    return Text(e);
  };
  EXPECT_EQ(paste({{jwtalk::kHtmlFormat, "<!--StartFragment--><span>abc<i>"}}, "plain"),
            u"plain")
      << "the plain text once, nothing of the fragment";
  // The line break right behind the marker is dropped, while the br tag becomes one. The plain
  // text is ignored because the fragment converts.
  EXPECT_EQ(paste({{jwtalk::kHtmlFormat, "<!--StartFragment-->\nab<br>c"}}, "plain"), u"ab\nc");
  EXPECT_EQ(paste({{jwtalk::kRichEditFormat,
                    "<EditElement type=\"0\"><![CDATA[r\xEF\xBF\xB5x]]></EditElement>"}},
                  "plain"),
            u"r x")
      << "a placeholder in pasted text becomes a blank";
  // The three escaped bytes are U+FFF5 in UTF-8. The letter after them must not be a hexadecimal
  // digit, or it would be read as part of the escape.
  EXPECT_EQ(paste({}, "a\xEF\xBF\xB5z"), u"a z");
}

TEST_F(ChatEditTest, DragMovesTextWithItsObjects) {
  TestEdit e;
  Type(e, u"abcdef");
  e.InsertObject(Face(), 1, true);  // a<obj>bcdef
  e.SetSelection(0, 3);             // "a<obj>b"
  QMimeData none;
  bool move = true;
  // Position 6 counts with the dragged text still in place, before the f. Taking out the three
  // selected positions turns it into 3, so the text lands between e and f and is selected from 3
  // to 6. The empty mime data shows that an own drag moves the selection itself.
  e.DropText(6, none, /*own=*/true, move);
  std::vector<ChatEdit::Object> objects;
  EXPECT_EQ(e.GetRange(0, e.GetLength(), objects), u"cdea\uFFF5bf");
  EXPECT_EQ(objects.size(), 1u);
  int l = 0;
  int h = 0;
  ASSERT_TRUE(e.GetSelection(l, h));
  EXPECT_EQ(l, 3);
  EXPECT_EQ(h, 6);
  EXPECT_FALSE(move) << "the drag must not remove anything more";
  EXPECT_TRUE(e.ObjectsInStep());

  move = true;
  // Position 4 lies inside the selection from 3 to 6, so neither the text nor the selection may
  // change.
  e.DropText(4, none, /*own=*/true, move);
  EXPECT_EQ(e.GetRange(0, e.GetLength(), objects), u"cdea\uFFF5bf") << "onto itself";
  ASSERT_TRUE(e.GetSelection(l, h));
  EXPECT_EQ(l, 3);
  EXPECT_EQ(h, 6);

  // From another window: its text at the drop position, one undo step.
  QMimeData text;
  text.setText(QStringLiteral("XY"));
  move = false;
  e.DropText(0, text, /*own=*/false, move);
  EXPECT_EQ(e.Get(0, 3), u"XYc");
  e.Undo();
  EXPECT_EQ(e.Get(0, 3), u"cde");
}

TEST_F(ChatEditTest, TypedCodeBecomesAnEmoticonWithTheRealFaceHandle) {
  TestEdit e;
  jwtalk::FaceHandle faces;
  // Wires the emoticon recognition as a user of the editor would: the editor reports changed
  // lines, and the handler may edit that same editor during the report.
  e.WhenLinesChanged = [&](ChatEdit& editor, int line, int count) {
    faces.OnEditorLines(editor, line, count);
  };
  Type(e, u"x:");
  EXPECT_EQ(Text(e), u"x:");
  Type(e, u")");
  std::vector<ChatEdit::Object> objects;
  EXPECT_EQ(e.GetRange(0, e.GetLength(), objects), u"x\uFFF5");
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(e.GetCursor(), 2) << "the caret behind the emoticon";
  // The undo changes the line as well, but the code that came back must stay text and not be
  // turned into an emoticon again at once.
  e.Undo();
  EXPECT_EQ(Text(e), u"x:)") << "the replacement is one step";
}

TEST_F(ChatEditTest, CopyOfAnEmoticonIsItsCode) {
  TestEdit e;
  Type(e, u"a");
  e.InsertObject(Face(u"^_^"), 1, true);
  e.SetSelection(1, 2);
  e.Copy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("^_^"));
  EXPECT_EQ(e.GetSelectionData("text"), QByteArray("^_^"));
  e.SetSelection(0, 2);
  // The end -1 stands for the end of the text; the object counts as one position but contributes
  // the three characters of its code.
  EXPECT_EQ(e.GetPlainText(0, -1), u"a^_^");
}

}  // namespace
