// The status line: placeholder and read-only display, opening the editor by a click outside
// links, accepting and cancelling, the 140-unit limit, its heights, the face picker, and the
// line in both languages on a real X server, as pictures.
#include "contacts/signature_ctrl.h"

#include "appdata/translation_catalogue.h"
#include "contacts_test_env.h"
#include "ctrls/face_select.h"
#include "support/builtin_skin.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace contacts {
namespace {

const std::string kPlaceholder = "点此修改我的状态";

// The built-in skin, loaded before any control is made.
struct BuiltInSkin {
  BuiltInSkin() { testing_support::UseBuiltInSkin(); }
};

// A line in a window of its own, shown and active so that the editor can take the focus.
struct LineFixture : BuiltInSkin {
  LineFixture() {
    window.setGeometry(100, 100, 300, 120);
    line.setGeometry(10, 10, 200, 20);
    line.WhenAccept = [this](const std::string& text) { accepted.push_back(text); };
    line.WhenBeginEdit = [this](const std::string& text) { begun.push_back(text); };
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  std::string Shown() { return line.display().toPlainText().toStdString(); }
  std::string Edited() { return line.edit().toPlainText().toStdString(); }
  void Open() {
    line.SetEditMode(true);
    QApplication::processEvents();
  }
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&line.edit(), key, modifiers);
  }

  QWidget window;
  SignatureCtrl line{&window};
  std::vector<std::string> accepted;
  std::vector<std::string> begun;
};

TEST(SignatureCtrlTest, AnEmptyStatusShowsThePlaceholderOnlyOnTheUsersOwnLine) {
  {
    LineFixture f;
    f.line.SetText("", "");
    EXPECT_EQ(f.Shown(), kPlaceholder);
    f.line.SetReadOnly(true);  // the placeholder goes with the change
    EXPECT_EQ(f.Shown(), "");
  }
  {
    LineFixture f;
    f.line.SetReadOnly(true);
    f.line.SetText("", "");
    EXPECT_EQ(f.Shown(), "");
    f.line.SetText("Out for lunch", "Out for <b>lunch</b>");
    EXPECT_EQ(f.Shown(), "Out for lunch");
    EXPECT_EQ(f.line.display().toolTip().toStdString(), "Out for lunch");
    f.line.SetText("plain", "<b>unclosed</i>");  // a fragment that does not convert: empty
    EXPECT_EQ(f.Shown(), "");
    EXPECT_EQ(f.Edited(), "plain");
  }
}

TEST(SignatureCtrlTest, AClickOutsideALinkOpensTheEditorAlsoWhenReadOnly) {
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "editable");
    LineFixture f;
    f.line.SetReadOnly(read_only);
    f.line.SetText("see site then more words",
                   "<a href=\"http://example.org/\">see site</a> then more words");
    QApplication::processEvents();
    StatusDisplay& display = f.line.display();
    QTextCursor in_link(display.document());
    in_link.setPosition(2);
    const QPoint on_link = display.cursorRect(in_link).center();
    ASSERT_FALSE(display.anchorAt(on_link).isEmpty());
    QTest::mouseClick(display.viewport(), Qt::LeftButton, {}, on_link);
    EXPECT_FALSE(f.line.editing());

    QTextCursor after(display.document());
    after.setPosition(15);
    const QPoint off_link = display.cursorRect(after).center();
    ASSERT_TRUE(display.anchorAt(off_link).isEmpty());
    QTest::mouseClick(display.viewport(), Qt::LeftButton, {}, off_link);
    QApplication::processEvents();
    EXPECT_TRUE(f.line.editing());
    EXPECT_TRUE(f.line.edit().isVisible());
    EXPECT_FALSE(f.line.display().isVisible());
    EXPECT_EQ(f.line.edit().isReadOnly(), read_only);
    EXPECT_EQ(f.Edited(), "see site then more words");
    EXPECT_EQ(f.begun, std::vector<std::string>{"see site then more words"});
    // Only an editable line brings its buttons into the window.
    EXPECT_EQ(f.line.ok_button().parentWidget() == &f.window, !read_only);
    EXPECT_EQ(f.line.face_button().isVisible(), !read_only);
  }
}

TEST(SignatureCtrlTest, EnterAcceptsTheTrimmedTextAndEscapeNeverAccepts) {
  const struct {
    const char* typed;
    Qt::Key key;
    std::vector<std::string> accepted;
  } cases[] = {
      {"  \tnew status \n", Qt::Key_Return, {"new status"}},
      {"new status", Qt::Key_Enter, {"new status"}},
      {"new status", Qt::Key_Escape, {}},
      {" \t ", Qt::Key_Return, {}},  // an all-blank text is not a status
      {"", Qt::Key_Return, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " / " + std::to_string(c.key));
    LineFixture f;
    f.line.SetText("old", "old");
    f.Open();
    ASSERT_TRUE(f.line.edit().hasFocus());
    EXPECT_EQ(f.line.edit().textCursor().selectedText().toStdString(), "old");
    f.line.edit().setPlainText(QString::fromUtf8(c.typed));
    f.Press(c.key);
    EXPECT_EQ(f.accepted, c.accepted);
    EXPECT_FALSE(f.line.editing());
    EXPECT_FALSE(f.line.edit().hasFocus());
    EXPECT_EQ(f.Edited(), "old");  // the owner shows what it published with SetText
    EXPECT_EQ(f.line.ok_button().parentWidget(), nullptr);
    EXPECT_FALSE(f.line.face_button().isVisible());
  }
}

TEST(SignatureCtrlTest, AnOwnEmptyStatusOpensAnEmptyEditorAndTheOkButtonAccepts) {
  LineFixture f;
  f.line.SetText("", "");
  f.Open();
  EXPECT_EQ(f.Edited(), "");  // not the placeholder
  QTest::keyClicks(&f.line.edit(), "hello ");
  f.line.edit().insertPlainText("你好");
  f.line.ok_button().click();
  EXPECT_EQ(f.accepted, std::vector<std::string>{"hello 你好"});
}

TEST(SignatureCtrlTest, AtTheLimitOnlyKeysThatAddNoTextWork) {
  LineFixture f;
  f.line.SetText(std::string(140, 'a'), "a");
  f.Open();
  QTextCursor cursor = f.line.edit().textCursor();
  cursor.movePosition(QTextCursor::End);
  f.line.edit().setTextCursor(cursor);
  f.Press(Qt::Key_B);
  f.Press(Qt::Key_Space);
  EXPECT_EQ(f.Edited(), std::string(140, 'a'));
  f.Press(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(f.line.edit().textCursor().selectedText().size(), 1);
  f.Press(Qt::Key_Backspace);
  EXPECT_EQ(f.Edited(), std::string(139, 'a'));
  f.Press(Qt::Key_B);  // below the limit again
  EXPECT_EQ(f.Edited(), std::string(139, 'a') + "b");
}

TEST(SignatureCtrlTest, TheLineFitsItsTextAndTheEditHeightSetsItWhileEditing) {
  LineFixture f;
  f.line.SetText("one line", "one line");
  const int text_height = f.line.display().GetTextSize().height();
  ASSERT_GT(text_height, 0);
  EXPECT_EQ(f.line.height(), text_height);  // the built-in skin's edit field has no edge

  f.Open();  // edit height -1: a 16-pixel line at the bottom
  EXPECT_EQ(f.line.height(), text_height);
  EXPECT_EQ(f.line.edit().geometry(), QRect(0, text_height - SignatureCtrl::kEditLineHeight, 200,
                                            SignatureCtrl::kEditLineHeight));

  f.line.SetEditHeight(60);
  EXPECT_EQ(f.line.height(), 60);
  EXPECT_EQ(f.line.edit().geometry(), QRect(0, 0, 200, 60));
  f.line.SetEditMode(false);
  EXPECT_EQ(f.line.height(), text_height);

  // A text wider than the line ends in an ellipsis at its edge; the tip has it whole.
  const std::string wide(120, 'w');
  f.line.SetText(wide, wide);
  EXPECT_EQ(f.line.width(), 200);
  EXPECT_EQ(f.line.display().width(), 200);
  const QString shown = f.line.display().toPlainText();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("wwwww")));
  EXPECT_LE(f.line.display().GetTextSize().width(), 200);
  EXPECT_EQ(f.line.display().toolTip().toStdString(), wide);
  f.line.resize(300, f.line.height());  // a wider line shows more of it
  EXPECT_GT(f.line.display().toPlainText().size(), shown.size());
}

TEST(SignatureCtrlTest, TheFaceButtonTogglesThePickerAndAFacePutsItsCodeAtTheCaret) {
  LineFixture f;
  f.line.SetText("ab", "ab");
  f.Open();
  QTextCursor cursor = f.line.edit().textCursor();
  cursor.setPosition(1);
  f.line.edit().setTextCursor(cursor);
  f.line.face_button().click();
  ASSERT_NE(f.line.face_picker(), nullptr);
  EXPECT_TRUE(f.line.face_picker()->isVisible());
  f.line.face_button().click();
  EXPECT_FALSE(f.line.face_picker()->isVisible());
  f.line.face_button().click();
  EXPECT_TRUE(f.line.face_picker()->isVisible());

  const std::string& face = jwtalk::GetFaceTable()[2];
  f.line.face_picker()->WhenSelect(2);
  f.line.face_picker()->WhenSelect(-1);  // outside the table: nothing
  f.line.face_picker()->WhenSelect(static_cast<int>(jwtalk::GetFaceTable().size()));
  EXPECT_EQ(f.Edited(), "a" + face + "b");
  EXPECT_EQ(f.line.edit().textCursor().position(), 1 + QString::fromStdString(face).size());
  EXPECT_TRUE(f.line.edit().hasFocus());  // the buttons take no focus
  f.Press(Qt::Key_Escape);
  EXPECT_FALSE(f.line.face_picker()->isVisible());
}

TEST(SignatureCtrlTest, DestroyingTheLineWhileEditingTakesItsButtonsOutOfTheWindow) {
  BuiltInSkin skin;
  QWidget window;
  auto line = std::make_unique<SignatureCtrl>(&window);
  window.show();
  line->SetText("text", "text");
  line->SetEditMode(true);
  line->edit().setFocus();
  QApplication::processEvents();
  // Opened through the focus or not, the buttons went into the window: they must go with it.
  line.reset();
  for (QObject* child : window.children()) {
    EXPECT_EQ(dynamic_cast<ctrls::Button*>(child), nullptr);
  }
}

// Three lines in a small window as the info card and the main panel hold them: the user's own
// empty status, a friend's status with a link, and an own status being edited with its
// buttons placed by the window.
TEST(SignatureCtrlScreens, EnglishAndChinese) {
  using testing_support::InScreenChild;
  if (!InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::UseBuiltInSkin();
  const struct {
    int language;
    const char* name;
    const char* friend_text;
    const char* friend_html;
    const char* own;
  } looks[] = {
      {appdata::kLangEnUs, "signature_ctrl_en", "Climbing this weekend, photos at the club",
       "Climbing this weekend, photos at <a href=\"http://example.org/\">the club</a>",
       "Back on Monday"},
      {appdata::kLangZhCnUtf8, "signature_ctrl_zh", "周末去爬山，照片在俱乐部",
       "周末去爬山，照片在<a href=\"http://example.org/\">俱乐部</a>", "周一回来"},
  };
  for (const auto& look : looks) {
    appdata::SetCurrentLanguage(look.language);
    QWidget window;
    window.setWindowTitle(look.name);
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::white));
    window.resize(320, 150);
    SignatureCtrl own_empty(&window);
    own_empty.setGeometry(10, 10, 300, 20);
    own_empty.SetText("", "");
    SignatureCtrl friend_line(&window);
    friend_line.setGeometry(10, 40, 300, 20);
    friend_line.SetReadOnly(true);
    friend_line.SetText(look.friend_text, look.friend_html);
    SignatureCtrl editing(&window);
    editing.setGeometry(10, 70, 300, 20);
    editing.SetEditHeight(40);
    editing.SetText(look.own, look.own);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    editing.SetEditMode(true);
    QApplication::processEvents();
    editing.face_button().setGeometry(10, 114, 20, 20);
    editing.cancel_button().setGeometry(190, 114, 56, 22);
    editing.ok_button().setGeometry(252, 114, 56, 22);
    ASSERT_TRUE(editing.ok_button().isVisible());
    ASSERT_TRUE(testing_support::SaveWindowPng(window, look.name));
  }
  appdata::SetCurrentLanguage(appdata::kLangEnUs);
}

}  // namespace
}  // namespace contacts
