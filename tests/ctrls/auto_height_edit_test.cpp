// The auto-height edit, the password field and the position routines.
#include "ctrls/auto_height_edit.h"
#include "ctrls/ctrl_stack.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using Align = ui::PosAxis::Align;

// Paste without the clipboard.
struct PastingEdit : ctrls::AutoHeightDocEdit {
  using AutoHeightDocEdit::AutoHeightDocEdit;
  using AutoHeightDocEdit::insertFromMimeData;
};

class AutoHeight : public testing::Test {
 protected:
  // Qt widgets need an application object, so it has to exist before a test body makes its first
  // one.
  void SetUp() override { testing_support::EnsureWidgetApp(); }
};

TEST_F(AutoHeight, GrowsALineAtATimeUpToTheMaximumAndShrinksBack) {
  QWidget parent;
  parent.resize(300, 400);
  // The first argument limits the height to three lines.
  ctrls::AutoHeightDocEdit edit(3, -1, &parent);
  ui::Pos(edit).LeftPos(0, 200).TopPos(10, 20);
  // Replaces the height of 20 given above with that of one line of text; one_line must be read
  // after this.
  edit.UpdateHeight();
  const int line = edit.fontMetrics().lineSpacing();
  const int one_line = edit.height();
  std::vector<int> changes;
  // Set after the first UpdateHeight, so the list holds nothing but changes caused by the text.
  edit.WhenHeightChange = [&](int d) { changes.push_back(d); };
  // Without this, Return would go to WhenEnter and the text would stay on one line.
  edit.allow_new_lines = true;
  QTest::keyClicks(&edit, QStringLiteral("first"));
  EXPECT_TRUE(changes.empty());
  // Four Returns make five lines. The second and third line each add one line height; the last two
  // reach the limit and report nothing.
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, QStringLiteral("x"));
  }
  EXPECT_EQ(changes, (std::vector<int>{line, line}));  // five lines typed, three shown
  EXPECT_EQ(edit.height(), one_line + 2 * line);
  // The edit grows downwards: its top stays at 10, and the stored position follows the widget's
  // new height.
  EXPECT_EQ(ui::VertPos(edit).a, 10);
  EXPECT_EQ(ui::VertPos(edit).b, edit.height());
  edit.clear();
  EXPECT_EQ(edit.height(), one_line);
  // Going from three lines back to one is reported as a single change of two line heights.
  EXPECT_EQ(changes.back(), -2 * line);
}

TEST_F(AutoHeight, EnterGoesToTheOwnerUnlessNewLinesAreAllowed) {
  ctrls::AutoHeightDocEdit edit(0, -1);
  int enters = 0;
  edit.WhenEnter = [&] { ++enters; };
  QTest::keyClicks(&edit, QStringLiteral("ab"));
  // allow_new_lines is left unset, so the key is passed to the owner and the text stays as it was.
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(edit.toPlainText(), QStringLiteral("ab"));
}

TEST_F(AutoHeight, CharacterLimitCutsPastesAndTypingWithoutSplittingACharacter) {
  PastingEdit edit(0, 140);
  edit.setPlainText(QString(120, QLatin1Char('a')));
  edit.moveCursor(QTextCursor::End);
  QMimeData paste;
  paste.setText(QString(50, QLatin1Char('b')));
  edit.insertFromMimeData(&paste);  // stands for Ctrl+V
  // 120 characters leave room for 20 of the pasted 50: the paste is cut, not refused as a whole.
  EXPECT_EQ(edit.toPlainText(), QString(120, QLatin1Char('a')) + QString(20, QLatin1Char('b')));
  // The cursor ends up behind the part that went in.
  EXPECT_EQ(edit.textCursor().position(), 140);
  QTest::keyClicks(&edit, QStringLiteral("c"));
  edit.insertFromMimeData(&paste);
  EXPECT_EQ(edit.toPlainText().size(), 140);  // full: nothing more goes in

  // One unit of room left before a character of two units: nothing of it goes in.
  PastingEdit emoji(0, 3);
  // Two units of three are used. The character below is four bytes in UTF-8 but a pair of units in
  // a QString: 2 + 2 = 4 is over the limit, and half a pair would be no valid text.
  emoji.setPlainText(QStringLiteral("ab"));
  emoji.moveCursor(QTextCursor::End);
  QMimeData wide;
  wide.setText(QString::fromUtf8("\xF0\x9F\x98\x80"));
  emoji.insertFromMimeData(&wide);
  EXPECT_EQ(emoji.toPlainText(), QStringLiteral("ab"));
  // A selection being replaced gives its room back.
  emoji.selectAll();
  emoji.insertFromMimeData(&wide);
  // The replaced selection frees two units, so 2 - 2 + 2 = 2 fits within three.
  EXPECT_EQ(emoji.toPlainText(), QString::fromUtf8("\xF0\x9F\x98\x80"));
}

TEST_F(AutoHeight, PromptShowsOnlyWhileEmptyAndUnfocused) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // Something else has to be able to take the focus, so that the edit can be seen without it.
  auto* other = new QLineEdit(&window);
  auto* edit = new ctrls::AutoHeightDocEdit(0, -1, &window);
  layout->addWidget(other);
  layout->addWidget(edit);
  edit->SetPrompt(QStringLiteral("Say something"));
  window.show();
  // A widget has the focus only while its window is the active one.
  QApplication::setActiveWindow(&window);
  other->setFocus();
  EXPECT_TRUE(edit->PromptShown());
  edit->setFocus();
  // The change of focus may need events to be processed, so it is awaited instead of being checked
  // at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 2000));
  EXPECT_FALSE(edit->PromptShown());
  other->setFocus();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !edit->hasFocus(); }, 2000));
  // The edit is out of focus here, so it is the text alone that hides the prompt.
  edit->setPlainText(QStringLiteral("x"));
  EXPECT_FALSE(edit->PromptShown());
}

TEST_F(AutoHeight, PasswordFieldSwitchesTheInputMethodOffWhileFocused) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* other = new QLineEdit(&window);
  auto* pwd = new jwtalk::PwdEdit(&window);
  layout->addWidget(other);
  layout->addWidget(pwd);
  window.show();
  QApplication::setActiveWindow(&window);
  // Set explicitly, so that the check at the end shows the former value coming back.
  pwd->setAttribute(Qt::WA_InputMethodEnabled, true);
  // Remembered before the field gets the focus, since focus adds hints that must be gone again
  // afterwards.
  const Qt::InputMethodHints hints = pwd->inputMethodHints();
  pwd->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return pwd->hasFocus(); }, 2000));
  EXPECT_FALSE(pwd->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(pwd->inputMethodHints() & Qt::ImhHiddenText);
  EXPECT_TRUE(pwd->inputMethodHints() & Qt::ImhSensitiveData);
  other->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pwd->hasFocus(); }, 2000));
  EXPECT_TRUE(pwd->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_EQ(pwd->inputMethodHints(), hints);
}

TEST_F(AutoHeight, PositionRoutinesChangeOnlyWhatDiffersAndStackSkipsNullControls) {
  QWidget parent;
  parent.resize(500, 100);
  QWidget a(&parent), b(&parent), c(&parent), fill(&parent);
  EXPECT_TRUE(ctrls::UpdateHorzPos(a, {Align::kLeft, 5, 50}));
  // The result tells whether something changed; the same position a second time is no change.
  EXPECT_FALSE(ctrls::UpdateHorzPos(a, {Align::kLeft, 5, 50}));
  EXPECT_EQ(a.geometry().left(), 5);

  // 4 + (50, 2) for a, the null's (999, 999) skipped, then (30, 1) for b; c from the right.
  const int used = ctrls::StackCtrlsHorz({&a, nullptr, &b}, {4, 50, 2, 999, 999, 30, 1}, {&c},
                                         {3, 20, 0}, &fill, 10);
  EXPECT_EQ(ui::HorzPos(a), (ui::PosAxis{Align::kLeft, 4, 50}));
  EXPECT_EQ(ui::HorzPos(b), (ui::PosAxis{Align::kLeft, 56, 30}));
  EXPECT_EQ(ui::HorzPos(c), (ui::PosAxis{Align::kRight, 3, 20}));
  // For kSize the two numbers are the distances from both edges: 4 + 50 + 2 + 30 + 1 = 87 on the
  // left and 3 + 20 + 0 = 23 on the right, leaving 390 of 500 pixels. The null control uses up its
  // pair of numbers without adding to the sum.
  EXPECT_EQ(ui::HorzPos(fill), (ui::PosAxis{Align::kSize, 87, 23}));
  EXPECT_EQ(fill.geometry().left(), 87);
  EXPECT_EQ(fill.width(), 500 - 87 - 23);
  // The space taken on both sides plus the 10 passed last, 120 in total.
  EXPECT_EQ(used, 87 + 23 + 10);
  // The control alone takes 40, but the result is held at 30, the last argument.
  EXPECT_EQ(ctrls::StackCtrlsVert({&a}, {0, 40, 0}, {}, {}, nullptr, -1, 30), 30);

  struct Case {
    ui::PosAxis before;
    ui::PosAxis after;
  };
  // What 7 replaces depends on the alignment: the offset for kCenter, the size for kLeft and
  // kRight. kSize turns into kLeft, keeping its 2 and taking 7 as the size.
  for (const Case& k : std::vector<Case>{{{Align::kCenter, 2, 20}, {Align::kCenter, 7, 20}},
                                         {{Align::kLeft, 2, 20}, {Align::kLeft, 2, 7}},
                                         {{Align::kRight, 2, 20}, {Align::kRight, 2, 7}},
                                         {{Align::kSize, 2, 20}, {Align::kLeft, 2, 7}}}) {
    ui::Pos(b).SetV(k.before);
    ctrls::SetVertOffset(b, 7);
    EXPECT_EQ(ui::VertPos(b), k.after) << int(k.before.align);
  }
}

TEST(AutoHeightScreens, EditWithPromptAndWrappedText) {
  // The parent run leaves the drawing to a child of its own under Xvfb.
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::EnsureWidgetApp();
  QWidget window;
  window.setStyleSheet(QString());
  auto* layout = new QVBoxLayout(&window);
  auto* empty = new ctrls::AutoHeightDocEdit(4, 140, &window);
  empty->SetPrompt(QStringLiteral("说点什么吧… What's on your mind?"));
  auto* filled = new ctrls::AutoHeightDocEdit(4, 140, &window);
  auto* pwd = new jwtalk::PwdEdit(&window);
  layout->addWidget(empty);
  layout->addWidget(filled);
  layout->addWidget(pwd);
  layout->addStretch();
  window.resize(320, 220);
  window.show();
  // Set once the window is shown, so the text wraps at the width the layout has given the edit.
  filled->setPlainText(QStringLiteral("A status line long enough to wrap onto a second line, "
                                      "和一些中文文字。"));
  pwd->setText(QStringLiteral("secret"));
  // The focus goes to the password field, which keeps the empty edit unfocused and its prompt
  // visible.
  pwd->setFocus();
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "auto_height_edit"));
}

}  // namespace
