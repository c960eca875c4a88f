// The own-status editor and display: the length limit on keys, pastes and emoticons, the
// trimmed read-out, the display's decoration and its plain form under the focus, the panel's
// accept, cancel and face picker; and the panel with the display on a real X server, as
// pictures.
#include "appdata/translation_catalogue.h"
#include "ctrls/face_select.h"
#include "mainwnd/signature_display.h"
#include "mainwnd/signature_edits.h"
#include "mainwnd/signature_panel.h"
#include "support/builtin_skin.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

// A smiling face outside the basic plane: two UTF-16 units.
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");

// The built-in skin, loaded before any control is made.
struct BuiltInSkin {
  // Used as a base class, so it runs before the members of the derived fixture are made and the
  // editor finds the skin loaded.
  BuiltInSkin() { testing_support::UseBuiltInSkin(); }
};

// An editor in a shown, active window, so that keys reach it.
struct EditorFixture : BuiltInSkin {
  // The focus is set once the window is active, as keys would otherwise not reach the editor.
  // EXPECT is used because an ASSERT, which returns, cannot stand in a constructor.
  EditorFixture() {
    window.resize(300, 100);
    editor.setGeometry(0, 0, 300, 60);
    other.setGeometry(0, 70, 100, 20);
    editor.WhenEnter = [this] { ++enters; };
    editor.WhenEscape = [this] { ++escapes; };
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    editor.setFocus();
  }
  // The caret is a position in UTF-16 units and must be set after the text, since setPlainText
  // puts it back to the start.
  void SetText(const QString& text, int caret) {
    editor.setPlainText(text);
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(caret);
    editor.setTextCursor(cursor);
  }
  [[nodiscard]] QString Text() const { return editor.toPlainText(); }

  // Parent of the two controls below and declared before them: they are destroyed first and leave
  // the parent, which would otherwise try to delete members of this struct.
  QWidget window;
  SignatureEdits editor{&window};
  QLineEdit other{&window};
  int enters = 0;
  int escapes = 0;
};

// With 140 of 140 units held, a letter and Ctrl+V change nothing, while Shift+Left still selects
// and Backspace still deletes. That leaves 139 units, so the next letter goes in again.
TEST(SignatureEditsTest, AtTheLimitOnlyMovingAndDeletingKeysWork) {
  EditorFixture f;
  f.editor.SetMaxLength(140);
  f.SetText(QString(140, 'a'), 140);
  QTest::keyClick(&f.editor, Qt::Key_B);
  QTest::keyClick(&f.editor, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(f.Text(), QString(140, 'a'));
  QTest::keyClick(&f.editor, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(f.editor.textCursor().selectedText(), "a");
  QTest::keyClick(&f.editor, Qt::Key_Backspace);
  EXPECT_EQ(f.Text(), QString(139, 'a'));
  QTest::keyClick(&f.editor, Qt::Key_B);
  EXPECT_EQ(f.Text(), QString(139, 'a') + "b");

  // Enter and Escape go to the owner with any modifier and never into the text.
  for (const Qt::KeyboardModifiers modifiers :
       {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
        Qt::KeyboardModifiers(Qt::ControlModifier)}) {
    QTest::keyClick(&f.editor, Qt::Key_Return, modifiers);
    QTest::keyClick(&f.editor, Qt::Key_Escape, modifiers);
  }
  EXPECT_EQ(f.enters, 3);
  EXPECT_EQ(f.escapes, 3);
  EXPECT_EQ(f.Text(), QString(139, 'a') + "b");
}

TEST(SignatureEditsTest, APastePastTheLimitIsCutWithoutSplittingACharacter) {
  // The limit counts UTF-16 units, and a Chinese character is one: 2 + 138 fill the 140. In the
  // second row one unit is free but the emoji needs two, so the text ends at 139, and the "tail"
  // behind it is not used to fill the gap.
  const struct {
    QString pasted;
    QString kept;
  } cases[] = {
      {QString(200, 'x'), QString(140, 'x')},
      {QString(139, 'x') + kEmoji + "tail", QString(139, 'x')},  // the pair would be split
      {QString(138, 'x') + kEmoji + "tail", QString(138, 'x') + kEmoji},
      {QString::fromUtf8("你好") + QString(150, 'y'),
       QString::fromUtf8("你好") + QString(138, 'y')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pasted.size());
    // A new editor for each row, so that a paste meets an empty text and the full limit.
    EditorFixture f;
    f.editor.SetMaxLength(140);
    QApplication::clipboard()->setText(c.pasted);
    f.editor.paste();
    EXPECT_EQ(f.Text(), c.kept);
  }
}

// Inserted text is taken whole or not at all, unlike a paste, which is cut. With 7 units to
// insert, 133 + 7 = 140 just fits and 135 + 7 = 142 is refused. A limit of -1 means none.
TEST(SignatureEditsTest, InsertedTextGoesInAtTheCaretOnlyWithinTheLimit) {
  const QString face = QString::fromStdString(GetFaceTable()[0]);
  const QString code7 = QStringLiteral("(1234)") + "x";            // 7 units
  ASSERT_EQ(code7.size(), 7);
  const struct {
    int limit;
    int held;
    bool inserted;
  } cases[] = {
      {-1, 500, true},
      {140, 135, false},
      {140, 133, true},
      {140, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + "/" + std::to_string(c.held));
    EditorFixture f;
    f.editor.SetMaxLength(c.limit);
    // The caret stands in the middle, so that an insertion at either end would show. With 133 held
    // it is at 66, and after the insertion at 73, right behind the code.
    f.SetText(QString(c.held, 'a'), c.held / 2);
    f.editor.InsertText(code7);
    if (c.inserted) {
      EXPECT_EQ(f.Text(), QString(c.held / 2, 'a') + code7 + QString(c.held - c.held / 2, 'a'));
      EXPECT_EQ(f.editor.textCursor().position(), c.held / 2 + 7);
    } else {
      EXPECT_EQ(f.Text(), QString(c.held, 'a'));
    }
  }
  // A selection is replaced by the inserted text.
  EditorFixture f;
  f.SetText("hello world", 0);
  QTextCursor cursor = f.editor.textCursor();
  // The first call places the anchor at 6, the second drags the caret to 11, which selects
  // "world".
  cursor.setPosition(6);
  cursor.setPosition(11, QTextCursor::KeepAnchor);
  f.editor.setTextCursor(cursor);
  f.editor.InsertText(face);
  EXPECT_EQ(f.Text(), "hello " + face);
}

TEST(SignatureEditsTest, TheTrimmedTextLosesWhiteSpaceAtBothEndsOnly) {
  EditorFixture f;
  for (const auto& [typed, trimmed] : std::vector<std::pair<QString, std::string>>{
           {" \t\n in the  middle \r\n\v\f ", "in the  middle"},
           {" \t ", ""},
           {QString::fromUtf8("　全角"), "　全角"},  // an ideographic space is text
       }) {
    f.editor.setPlainText(typed);
    EXPECT_EQ(f.editor.GetTrimmedText(), trimmed);
    // Read after GetTrimmedText has run on the same text, and it must agree with it.
    EXPECT_EQ(f.editor.trimmed_text(), trimmed);
  }
}

// The display has two forms of one status: the rich one while the focus is elsewhere and the plain
// one while it has the focus. The plain form must appear exactly as typed, although it contains
// characters that mean something in QTF.
TEST(SignatureDisplayTest, TheRichFormIsDecoratedAndTheFocusShowsThePlainText) {
  testing_support::UseBuiltInSkin();
  QWidget window;
  window.resize(300, 80);
  SignatureDisplay display(&window);
  display.setGeometry(0, 0, 300, 30);
  QLineEdit other(&window);
  other.setGeometry(0, 50, 100, 20);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  std::string decorated = "text";
  display.SetTextColor(QColor(10, 20, 30));
  // The string is wrapped in place; the colour set just before appears in it as (10.20.30).
  display.DecorateQtf(decorated);
  // At the status font's size, not struck through.
  EXPECT_EQ(decorated, "[+78G;b42@(10.20.30) text]");

  int clicks = 0;
  display.WhenClick = [&clicks] { ++clicks; };
  const std::string plain = "Look [here] & {there} ~ `now` @ a\\b";
  // The two forms differ in wording, and just the rich one has a link, so the test can tell which
  // of them is on show.
  display.SetStatus(plain, "Look <a href=\"http://example.org/\">here</a> &amp; there");
  // Searches the document's fragments for an anchor, the mark of the rich form.
  const auto has_link = [&display] {
    for (QTextBlock block = display.document()->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isAnchor()) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(has_link());
  display.setFocus();
  QApplication::processEvents();
  EXPECT_EQ(display.toPlainText().toStdString(), plain);  // every QTF special shown as typed
  EXPECT_FALSE(has_link());
  // Taking the focus away brings the rich form back, and the stored plain text is not touched by
  // the change.
  other.setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(has_link());
  EXPECT_EQ(display.plain_text(), plain);

  // The click goes to the viewport, the part of a scrolling view that receives the mouse.
  QTest::mouseClick(display.viewport(), Qt::LeftButton, {}, QPoint(150, 5));
  EXPECT_EQ(clicks, 1);
  // The view keeps its height to its text.
  EXPECT_EQ(display.height(), display.GetHeight(display.width()) + 2 * display.frameWidth());

  display.SetStatus("x", "<b>broken</i>");  // a rich form that does not convert shows nothing
  EXPECT_EQ(display.toPlainText().toStdString(), "");
}

TEST(SignaturePanelTest, AcceptCancelAndTheFacePicker) {
  testing_support::UseBuiltInSkin();
  QWidget window;
  window.resize(300, 100);
  SignaturePanel panel(&window);
  panel.setGeometry(0, 0, 300, 90);
  panel.SetMaxLength(140);
  std::vector<std::string> accepted;
  int cancels = 0;
  panel.WhenAccept = [&accepted](const std::string& text) { accepted.push_back(text); };
  panel.WhenCancel = [&cancels] { ++cancels; };
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  panel.editor().setFocus();

  // The button is a toggle: the first click shows the picker, the second hides it and the third
  // shows it again.
  panel.face_button().click();
  ASSERT_NE(panel.face_picker(), nullptr);
  EXPECT_TRUE(panel.face_picker()->isVisible());
  panel.face_button().click();
  EXPECT_FALSE(panel.face_picker()->isVisible());
  panel.face_button().click();
  EXPECT_TRUE(panel.face_picker()->isVisible());
  EXPECT_TRUE(panel.editor().hasFocus());  // the buttons leave the caret in the editor

  panel.editor().setPlainText("  ");
  // The accepted text is the trimmed one, and accepting also hides the picker.
  QTest::keyClick(&panel.editor(), Qt::Key_Return);  // blanks only: an empty text
  EXPECT_EQ(accepted, std::vector<std::string>{""});
  EXPECT_FALSE(panel.face_picker()->isVisible());

  const QString first_face = QString::fromStdString(GetFaceTable()[0]);
  // Filled so that the first face code brings the total to 141, one more than the limit; the code
  // must then be left out entirely, not cut.
  const QString nearly_full(141 - first_face.size(), 'a');
  panel.editor().setPlainText(nearly_full);
  panel.face_picker()->WhenSelect(0);  // the code would pass the limit by one
  EXPECT_EQ(panel.editor().toPlainText(), nearly_full);
  panel.editor().setPlainText("ok ");
  QTextCursor cursor = panel.editor().textCursor();
  cursor.movePosition(QTextCursor::End);
  panel.editor().setTextCursor(cursor);
  // Index 1 is a valid face and goes in at the caret; -1 and the table's size lie just outside and
  // add nothing, as the accepted text shows.
  panel.InsertFace(1);
  panel.InsertFace(-1);
  panel.InsertFace(static_cast<int>(GetFaceTable().size()));
  panel.ok_button().click();
  EXPECT_EQ(accepted.back(), "ok " + GetFaceTable()[1]);

  // Accepting had hidden the picker, so this click opens it again and gives the cancel something
  // to close. The button and the Escape key count as one cancel each, hence 2.
  panel.face_button().click();
  panel.cancel_button().click();
  QTest::keyClick(&panel.editor(), Qt::Key_Escape);
  EXPECT_EQ(cancels, 2);
  EXPECT_FALSE(panel.face_picker()->isVisible());
}

// The main panel's status display over a skin colour, and the editor panel open below it with
// its face picker.
TEST(SignatureEditorScreens, EnglishAndChinese) {
  using testing_support::InScreenChild;
  // Outside the virtual X server the test just starts itself there and returns; the pictures are
  // made by that child run.
  if (!InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::UseBuiltInSkin();
  const struct {
    int language;
    const char* name;
    const char* plain;
    const char* rich;
    const char* typed;
  } looks[] = {
      {appdata::kLangEnUs, "signature_editor_en", "Off to the mountains, see my photos",
       "Off to the mountains, see <a href=\"http://example.org/\">my photos</a>",
       "Back on Monday with lots of pictures"},
      {appdata::kLangZhCnUtf8, "signature_editor_zh", "去山里了，看我的照片",
       "去山里了，看<a href=\"http://example.org/\">我的照片</a>", "周一回来，带好多照片"},
  };
  for (const auto& look : looks) {
    // Comes before the controls are made, so that their texts are in this language.
    appdata::SetCurrentLanguage(look.language);
    QWidget window;
    window.setWindowTitle(look.name);
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(QColor(120, 170, 220)));
    window.resize(280, 150);
    SignatureDisplay display(&window);
    display.setGeometry(8, 8, 264, 20);
    display.SetStatus(look.plain, look.rich);
    SignaturePanel panel(&window);
    panel.setGeometry(8, 40, 264, 84);
    panel.SetMaxLength(140);
    panel.editor().setPlainText(QString::fromUtf8(look.typed));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The focus belongs in the panel's editor: on the display it would switch the status to its
    // plain form, and the link would be missing from the picture.
    panel.editor().setFocus();
    panel.face_button().click();
    QApplication::processEvents();
    ASSERT_TRUE(testing_support::SaveWindowPng(window, look.name));
    // Checked before the pointer is used below, where the picker is saved as a second picture
    // under the look's name with "_faces".
    ASSERT_NE(panel.face_picker(), nullptr);
    ASSERT_TRUE(
        testing_support::SaveWindowPng(*panel.face_picker(), std::string(look.name) + "_faces"));
  }
  // The language applies beyond this test, and the loop ends in Chinese, so English is put back.
  appdata::SetCurrentLanguage(appdata::kLangEnUs);
}

}  // namespace
}  // namespace jwtalk
