// The chat window's own controls: the compact format bar and its buttons, the drop list with
// a fixed pop-up width, the margin frame, the member list's divider row and the topic line
// that is a label until edited.

#include "appdata/menu_cmd.h"
#include "chat/muc_list_splitter.h"
#include "chat/my_drop_list.h"
#include "chat/rect_frame.h"
#include "chat/signature_edit.h"
#include "chat/tiny_bar.h"
#include "ctrls/ctrl_frame.h"
#include "support/qt_widget_app.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

// Widgets need a QApplication, so it is made before the first test of a suite; TopicLineTest
// inherits this.
class ChatWindowControlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::EnsureWidgetApp(); }
};

TEST_F(ChatWindowControlsTest, TinyBarButtonsAre20By20WithoutLabelsAndSitOneFromTheTop) {
  TinyBar bar;
  int clicks = 0;
  TinyButton& first = bar.AddItem([&] { ++clicks; });
  TinyButton& second = bar.AddItem({});
  first.setIcon(QIcon(QPixmap(16, 16)));
  bar.resize(200, 22);
  bar.show();
  // Lets the pending show and layout events run before the geometry is read.
  QApplication::processEvents();
  EXPECT_EQ(first.size(), QSize(20, 20));
  EXPECT_EQ(second.size(), QSize(20, 20));
  // No margin at the ends and no gap: 1 pixel across the bar.
  EXPECT_EQ(first.geometry().topLeft(), QPoint(0, 1));
  // QRect::right() is the last pixel inside, left + width - 1: the first button covers 0 to 19, so
  // the second starts at 20.
  EXPECT_EQ(second.geometry().left(), first.geometry().right() + 1);
  // The button's 20 pixels with the 1 above them leave 1 below.
  EXPECT_EQ(bar.sizeHint().height(), 22);
  QTest::mouseClick(&first, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  QTest::mouseClick(&second, Qt::LeftButton);  // no callback: nothing happens

  // With labels the button is as wide as its label needs, still 20 high.
  TinyButton labelled;
  labelled.setText("Message record");
  labelled.setToolButtonStyle(Qt::ToolButtonTextOnly);
  EXPECT_EQ(labelled.sizeHint().height(), 20);
  // Strictly greater, because the button needs some room around the text as well.
  EXPECT_GT(labelled.sizeHint().width(),
            QFontMetrics(labelled.font()).horizontalAdvance("Message record"));
}

// Runs the same list with 0, meaning no fixed width, and with 240, which is wider than the list's
// own 120. The long first item shows that the pop-up is not stretched to its contents at 120.
TEST_F(ChatWindowControlsTest, DropListPopsUpAtItsFixedWidthOrItsOwn) {
  for (const int fixed : {0, 240}) {
    SCOPED_TRACE(fixed);
    QWidget window;
    window.resize(400, 100);
    MyDropList list(fixed, &window);
    list.addItems({"A face whose name is much wider than the list itself", "Short"});
    list.setGeometry(10, 10, 120, 20);
    int drops = 0;
    list.WhenDrop = [&] { ++drops; };
    window.show();
    list.setCurrentIndex(1);
    list.showPopup();
    EXPECT_EQ(drops, 1);
    // The view sits inside a separate pop-up window, and it is that window's width which counts.
    EXPECT_EQ(list.view()->window()->width(), fixed == 0 ? 120 : fixed);
    EXPECT_EQ(list.view()->currentIndex().row(), 1) << "the cursor starts on the value";
    list.hidePopup();
  }
  MyDropList disabled(0);
  disabled.addItem("x");
  disabled.setEnabled(false);
  int drops = 0;
  disabled.WhenDrop = [&] { ++drops; };
  // showPopup() is called directly, as code could do without a click, so the disabled list itself
  // has to refuse and leave WhenDrop uncalled.
  disabled.showPopup();
  EXPECT_EQ(drops, 0);
}

TEST_F(ChatWindowControlsTest, RectFrameAddsItsMarginsAndPaintsOnlyWithAColour) {
  // The margins are left, top, right, bottom: 100 + 6 + 2 = 108 wide and 50 + 2 + 2 = 54 high.
  // FrameLayout goes the other way, from the outer rectangle to the inner one at (6, 2).
  RectFrame clear(QColor(), 6, 2, 2, 2);
  QSize size(100, 50);
  clear.FrameAddSize(size);
  EXPECT_EQ(size, QSize(108, 54));
  QRect r(0, 0, 108, 54);
  clear.FrameLayout(r);
  EXPECT_EQ(r, QRect(6, 2, 100, 50));

  QImage shot(20, 20, QImage::Format_ARGB32_Premultiplied);
  shot.fill(Qt::white);
  {
    QPainter painter(&shot);
    clear.FramePaint(painter, shot.rect());
  }
  // An invalid colour means margins only, so the white fill is untouched.
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::white));
  // One pixel on each side is enough for the corner at (0, 0) to fall in the border.
  RectFrame red(Qt::red, 1, 1, 1, 1);
  {
    QPainter painter(&shot);
    red.FramePaint(painter, shot.rect());
  }
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::red));

  // Around a control, the frame's margins are where its contents start.
  QWidget framed;
  ctrls::AddFrame(framed, clear);
  EXPECT_EQ(framed.contentsMargins(), QMargins(6, 2, 2, 2));
  ctrls::RemoveFrame(framed, clear);
}

TEST_F(ChatWindowControlsTest, DividerRowIsSevenHighUnselectableAndOnlyOnce) {
  contacts::ItemTree list;
  list.resize(180, 300);
  list.show();
  QApplication::processEvents();
  // An assertion, since the steps below need the row to exist.
  ASSERT_NE(list.AddItem(0, MucListSplitter()), nullptr);
  EXPECT_EQ(list.AddItem(0, MucListSplitter()), nullptr) << "one key, one row";
  ASSERT_EQ(list.GetChildCount(0), 1);
  const int node = list.GetChildren(0).front();
  contacts::ItemBase* divider = list.GetItem(node);
  const int view = list.viewport()->width();
  EXPECT_EQ(divider->GetImageSize(), QSize(view - 20, 3));
  const QRect line = list.GetLineRect(list.GetNodeLine(node));
  // The picture's 3 pixels with 2 above and 2 below.
  EXPECT_EQ(line.height(), 7);

  // No selection, no menu, no tip, no hover background.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, line.center());
  EXPECT_TRUE(list.selection().empty());
  appdata::MenuCmdList menu;
  list.GetSelectionMenu(menu);
  EXPECT_TRUE(menu.commands().empty());
  EXPECT_TRUE(divider->GetTip().empty());
  // The hover is set before the grab, so a hover background would show up in the paper colour
  // sampled next.
  list.SetHover(node);
  const QImage shot = list.viewport()->grab().toImage();
  // Column 1 lies left of the picture, which starts at 2, so this pixel is the row's bare
  // background.
  const QColor paper = shot.pixelColor(1, line.top() + 1);
  EXPECT_EQ(paper, list.viewport()->palette().color(QPalette::Base));
  // The picture: 2 in from the left, 3 high, 2 down.
  EXPECT_NE(shot.pixelColor(10, line.top() + 3), paper);
  EXPECT_EQ(shot.pixelColor(10, line.top() + 5), paper);

  // In a narrow list the picture keeps 20 pixels.
  list.resize(30, 300);
  QApplication::processEvents();
  // The viewport is at most 30 wide, so width less 20 would give 10 or less; the lower limit of 20
  // applies instead.
  EXPECT_EQ(divider->GetImageSize(), QSize(20, 3));
  // Removing the row frees its key.
  EXPECT_TRUE(list.RemoveItem(node));
  EXPECT_NE(list.AddItem(0, MucListSplitter()), nullptr);
}

// Puts a topic line and a plain line edit in one window. The second field gives the focus
// somewhere to go, which is how the tests leave the topic.
class TopicLineTest : public ChatWindowControlsTest {
 protected:
  void SetUp() override {
    window_.resize(500, 80);
    topic_ = new SignatureEdit(&window_);
    other_ = new QLineEdit(&window_);
    topic_->setFrame(false);
    // The width of 10 is only a start; the topic line sets its own from its text, while the
    // position stays.
    topic_->setGeometry(56, 26, 10, 20);
    other_->setGeometry(0, 50, 100, 20);
    topic_->SetPlaceholder("(单击编辑会话主题)");
    topic_->SetMaxWidth(500 - 72);
    topic_->WhenCommit = [this](const std::string& text) { commits_.push_back(text); };
    window_.show();
    window_.activateWindow();
    // The focus starts elsewhere, so each test first sees the topic as a label.
    other_->setFocus();
    QApplication::processEvents();
  }
  // The width expected for a text below the maximum: its advance in the line's font, the frame
  // widths and 4 pixels.
  [[nodiscard]] int WidthOf(const QString& text) const {
    return QFontMetrics(topic_->font()).horizontalAdvance(text) + topic_->FrameWidths() + 4;
  }

  std::vector<std::string> commits_;  // before the window: leaving the line commits into it
  QWidget window_;
  // Both are children of window_, which deletes them.
  SignatureEdit* topic_ = nullptr;
  QLineEdit* other_ = nullptr;
};

TEST_F(TopicLineTest, WidthFollowsTheTextUpToTheMaximum) {
  topic_->SetStatusText("Weekend plans");
  EXPECT_EQ(topic_->width(), WidthOf("Weekend plans"));
  EXPECT_EQ(topic_->x(), 56) << "the left edge stays";
  // 300 letters are far wider than the maximum of 428, so the limit decides.
  topic_->SetStatusText(QString(300, 'w'));
  EXPECT_EQ(topic_->width(), 500 - 72) << "cut at the window's width less 72";
  // setText() puts in no placeholder, unlike SetStatusText() with an empty text, so only the frame
  // widths and the 4 pixels remain.
  topic_->setText("");
  topic_->Relayout();
  EXPECT_EQ(topic_->width(), topic_->FrameWidths() + 4);
  // The maximum wins even over that smallest width.
  topic_->SetMaxWidth(0);
  topic_->Relayout();
  EXPECT_EQ(topic_->width(), 0);
}

// Follows one line through its whole cycle, each step starting from the text the last one left:
// placeholder, "hike" by Enter, a cancelled addition, then an empty commit by losing the focus.
TEST_F(TopicLineTest, AClickEditsEnterCommitsEscapeRestores) {
  topic_->SetStatusText("");
  EXPECT_TRUE(topic_->placeholder_shown());
  EXPECT_EQ(topic_->text(), "(单击编辑会话主题)");
  EXPECT_FALSE(topic_->IsEditing());
  EXPECT_EQ(topic_->cursor().shape(), Qt::ArrowCursor);

  QTest::mouseClick(topic_, Qt::LeftButton);
  EXPECT_TRUE(topic_->IsEditing());
  EXPECT_TRUE(topic_->hasFocus());
  EXPECT_TRUE(topic_->text().isEmpty()) << "the placeholder goes when editing begins";
  EXPECT_EQ(topic_->cursor().shape(), Qt::IBeamCursor);
  QTest::keyClicks(topic_, "hike");
  EXPECT_EQ(topic_->width(), WidthOf("hike")) << "each key relayouts";
  QTest::keyClick(topic_, Qt::Key_Return);
  EXPECT_FALSE(topic_->IsEditing());
  EXPECT_FALSE(topic_->hasFocus()) << "the focus moves on";
  EXPECT_EQ(commits_, (std::vector<std::string>{"hike"}));

  QTest::mouseClick(topic_, Qt::LeftButton);
  QTest::keyClicks(topic_, " and swim");
  QTest::keyClick(topic_, Qt::Key_Escape);
  // Escape returns to the text from when this edit began, which is the committed "hike" and not
  // the placeholder.
  EXPECT_EQ(topic_->text(), "hike");
  EXPECT_EQ(commits_.size(), 1U) << "a cancel commits nothing";

  // Leaving the line commits; an emptied line shows the placeholder again.
  QTest::mouseClick(topic_, Qt::LeftButton);
  topic_->clear();
  other_->setFocus();
  EXPECT_FALSE(topic_->IsEditing());
  // The commit carries the real, empty text; the placeholder that appears afterwards is never
  // handed out.
  EXPECT_EQ(commits_.back(), "");
  EXPECT_TRUE(topic_->placeholder_shown());
}

TEST_F(TopicLineTest, LooksLikeALabelWithoutTheFocusAndLikeAFieldWhileEdited) {
  topic_->SetStatusText("Topic");
  QPalette dark = window_.palette();
  // Only the Window role changes, so the dark colour can come from the window behind and not from
  // the field's own paper.
  dark.setColor(QPalette::Window, QColor(10, 20, 30));
  window_.setPalette(dark);
  window_.setAutoFillBackground(true);
  // Grabs the whole window rather than the topic line, so that what shows through the label is
  // included. The sample is just inside the top right corner, away from the letters, and the
  // geometry is read afresh on each call because editing may change the width.
  const auto corner = [&] {
    const QImage shot = window_.grab().toImage();
    return shot.pixelColor(topic_->geometry().right() - 1, topic_->geometry().top() + 1);
  };
  EXPECT_EQ(corner(), QColor(10, 20, 30)) << "the label paints no paper";
  QTest::mouseClick(topic_, Qt::LeftButton);
  EXPECT_EQ(corner(), QColor(Qt::white));
}

}  // namespace
}  // namespace jwtalk
