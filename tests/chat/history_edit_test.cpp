// The history view: the line builder, copy, keys, links and the menu; real messages rendered
// into it.

#include "chat/history_edit.h"

#include "chat/chat_rich_objects.h"
#include "chat/chat_session.h"
#include "chat/history_layout.h"
#include "chat_test_env.h"
#include "support/qt_widget_app.h"
#include "ui/key_codes.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using jwtalk::HistoryEdit;

namespace {

// Drives a live HistoryEdit widget the way a user and a chat do: text, links and pictures go in,
// then keys, clicks and scrolling act on it. The results are read back from the view's document,
// the clipboard, the context menu and the scroll bar. Each test gets a fresh, shown view of 300 by
// 120 pixels from the fixture. Content is appended piece by piece and closed with EndLine, which
// leaves an empty paragraph at the end of the document. Later tests open a long history to watch
// how much of it gets laid out, and render a message through a ChatSession.
std::vector<std::string> Blocks(const QTextDocument& doc) {
  std::vector<std::string> out;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    out.push_back(b.text().toStdString());
  }
  return out;
}

// Writes its life into a log owned by the test: one entry when it is opened and one when it is
// destroyed. The log is held by reference, so it must outlive the link. The destructor's entry is
// how a test sees that the view, which took the link as a unique_ptr, has let it go.
struct CountedLink final : jwtalk::LinkBase {
  CountedLink(std::string text, std::vector<std::string>& log)
      : LinkBase(std::move(text)), log_(log) {}
  ~CountedLink() override { log_.push_back("deleted " + text); }
  void Activate() override { log_.push_back("open " + text); }
  std::vector<std::string>& log_;
};

std::shared_ptr<ui::RichObject> Smile() {
  jwtalk::FaceEx face;
  // The code is what a text copy of the emoticon yields, so the copy test expects ":)" where this
  // picture stands.
  face.code = u":)";
  QImage picture(16, 16, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::yellow);
  face.frames.emplace_back(picture, 0);
  return jwtalk::MakeFaceObject(face);
}

// The middle of the character at `position`, in viewport coordinates.
QPoint PointOf(HistoryEdit& view, int position) {
  QTextCursor cursor(view.document());
  cursor.setPosition(position);
  // A cursor rectangle is a narrow strip at the left edge of the character. Three pixels to the
  // right lands the point inside the glyph instead of on the border with the character before it.
  const QRect r = view.cursorRect(cursor);
  return r.center() + QPoint(3, 0);
}

// Creates the application from a constructor, so that a fixture can have it as a member. Members
// are built in the order of their declaration, and a QWidget built before its QApplication aborts
// the program.
struct WidgetApp {
  WidgetApp() { testing_support::EnsureWidgetApp(); }
};

class HistoryEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The height is small on purpose: thirty lines have to overflow it, or there would be no
    // scroll range to test.
    view.resize(300, 120);
    view.show();
  }
  WidgetApp app;  // before the view
  HistoryEdit view;
};

TEST_F(HistoryEditTest, LinesGoBeforeTheTrailingParagraph) {
  view.AppendText(std::string("a\nb"));
  view.EndLine(true);
  EXPECT_EQ(Blocks(*view.document()), (std::vector<std::string>{"a", "b", ""}));
  for (int i = 0; i < 30; ++i) {
    view.AppendText(std::string("line ") + std::to_string(i));
    view.EndLine(false);
  }
  // Moves away from the end first, otherwise the scroll asked for by the next call could not be
  // seen.
  view.verticalScrollBar()->setValue(0);
  view.EndLine(true);  // nothing pending: still scrolls
  // 33 is "a", "b", the thirty lines and the empty last paragraph. An EndLine that added a
  // paragraph with nothing pending would make it 34.
  EXPECT_EQ(Blocks(*view.document()).size(), 33u);
  EXPECT_GT(view.verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

TEST_F(HistoryEditTest, CopyKeysAndEmoticonsAsText) {
  view.AppendText(std::string("hi "));
  view.AppendObject(Smile());
  view.AppendText(std::string(" there\nnext"));
  view.EndLine(true);
  view.SelectAll();
  QApplication::clipboard()->clear();
  QTest::keyClick(&view, Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_TRUE(QApplication::clipboard()->text().isEmpty()) << "Ctrl+Insert is not a copy key";
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hi :) there\nnext"));
  // Emptied again, or the text left by Ctrl+C would satisfy the check for Shift+Insert.
  QApplication::clipboard()->clear();
  QTest::keyClick(&view, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hi :) there\nnext"));
}

TEST_F(HistoryEditTest, OneSelectedPictureCopiesAsAnImage) {
  QImage red(6, 4, QImage::Format_ARGB32_Premultiplied);
  red.fill(Qt::red);
  view.AppendText(std::string("x"));
  view.AppendObject(jwtalk::MakeClipRichObject(jwtalk::ClipImage(red)));
  view.EndLine(true);
  // An object takes one character of the document: "x" lies between positions 0 and 1, the picture
  // between 1 and 2.
  view.SetSelection(1, 2);
  ASSERT_TRUE(view.Copy());
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  ASSERT_TRUE(mime->hasImage());
  EXPECT_EQ(qvariant_cast<QImage>(mime->imageData()).size(), QSize(6, 4));
  QMenu menu;
  view.BuildMenu(menu, PointOf(view, 1));
  ASSERT_EQ(menu.actions().size(), 3) << "the picture's own item";
  EXPECT_EQ(menu.actions()[2]->text(), QStringLiteral("另存为 ..."));
}

TEST_F(HistoryEditTest, KeysReachWhenKeyFirst) {
  std::vector<int> keys;
  view.WhenKey = [&](int& key) { keys.push_back(key); };
  QTest::keyClick(&view, Qt::Key_A);
  QTest::keyClick(&view, Qt::Key_5);
  QTest::keyClick(&view, Qt::Key_PageDown);
  // The key code is 0, so the character can be recognised by the event's text alone. 0x4E2D in the
  // expected list is the code point of that character.
  QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("中"));
  QApplication::sendEvent(&view, &typed);
  // Four keys went in and three are expected: Page Down must not reach the callback.
  EXPECT_EQ(keys,
            (std::vector<int>{static_cast<int>(ui::K_A), static_cast<int>(ui::K_0 + 5), 0x4E2D}))
      << "letter and digit keys by their codes, CJK by its character, nothing else";
}

TEST_F(HistoryEditTest, LinksOpenOnPressAndReleaseOnTheSameLink) {
  std::vector<std::string> log;
  view.AppendLink(std::make_unique<CountedLink>("first", log));
  view.AppendText(std::string("     "));
  view.AppendLink(std::make_unique<CountedLink>("second", log));
  view.EndLine(true);
  const QPoint first = PointOf(view, 1);
  // "first" fills positions 0 to 4, the five spaces 5 to 9 and "second" 10 to 15, so 14 lies
  // within the second link.
  const QPoint second = PointOf(view, 14);
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, first);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, second);
  EXPECT_TRUE(log.empty()) << "press on one link, release on another";
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, second);
  EXPECT_EQ(log, (std::vector<std::string>{"open second"}));
  view.Clear();
  // The order in which the two links are destroyed is left open, so the entries after the first
  // are sorted before the comparison.
  std::sort(log.begin() + 1, log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"open second", "deleted first", "deleted second"}));
  EXPECT_EQ(Blocks(*view.document()), (std::vector<std::string>{""}));
}

TEST_F(HistoryEditTest, RightClickOffTheSelectionKeepsIt) {
  view.AppendText(std::string("hello world"));
  view.EndLine(true);
  view.SelectAll();
  int l = 0;
  int h = 0;
  ASSERT_TRUE(view.GetSelection(l, h));
  QMenu menu;
  view.BuildMenu(menu, QPoint(200, 100));  // below the text
  ASSERT_GE(menu.actions().size(), 2);
  EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Copy"));
  // Something is selected, yet Copy is disabled because the click is off the selection. The second
  // menu below, opened on the selected text, has it enabled with the same selection.
  EXPECT_FALSE(menu.actions()[0]->isEnabled());
  EXPECT_EQ(menu.actions()[1]->text(), QStringLiteral("Select all"));
  EXPECT_TRUE(menu.actions()[1]->isEnabled());
  int l2 = 0;
  int h2 = 0;
  ASSERT_TRUE(view.GetSelection(l2, h2));
  EXPECT_EQ(std::make_pair(l, h), std::make_pair(l2, h2));
  QMenu on_it;
  view.BuildMenu(on_it, PointOf(view, 2));
  EXPECT_TRUE(on_it.actions()[0]->isEnabled());
}

// A chat's stored history as the chat window shows it at opening: a header and a body for each
// message, every third body wrapping, an emoticon in every fifth.
void ShowLongHistory(HistoryEdit& view, int messages) {
  // Each message makes two paragraphs and the last EndLine leaves an empty one, so 500 messages
  // give 1001. Spacing is set anew before each line because header and body differ. BeginBulk and
  // EndBulk must enclose the whole loop as a pair.
  view.BeginBulk();
  for (int i = 0; i < messages; ++i) {
    view.SetParagraphSpacing(5, 0, 0);
    view.AppendText("Alice Walker " + std::to_string(i));
    view.EndLine(true);
    view.SetParagraphSpacing(3, 0, 2);
    view.SetParagraphValue(10);
    view.AppendText(std::string("明天下午三点开会 "));
    if (i % 5 == 0) {
      view.AppendObject(Smile());
    }
    if (i % 3 == 0) {
      view.AppendText(std::string(" and a tail long enough to wrap onto a second line"));
    }
    view.EndLine(true);
  }
  view.EndBulk();
}

int LaidOutLines(HistoryEdit& view) {
  const auto* layout =
      dynamic_cast<const jwtalk::HistoryLayout*>(view.document()->documentLayout());
  int count = 0;
  for (int n = 0; n < view.document()->blockCount(); ++n) {
    // Adds 1 for a paragraph that is laid out. If the document has some other layout, the cast
    // gives null and the count stays 0, so a test that expects growth fails instead of crashing.
    count += layout != nullptr && layout->IsLaidOutForTesting(n);
  }
  return count;
}

// Where the line that holds `position` is on the screen.
int LineTop(HistoryEdit& view, int position) {
  QTextCursor cursor(view.document());
  cursor.setPosition(position);
  return view.cursorRect(cursor).top();
}

TEST_F(HistoryEditTest, ALongHistoryOpensAtItsEndAndScrollsUpWithoutJumps) {
  ShowLongHistory(view, 500);
  QScrollBar& bar = *view.verticalScrollBar();
  EXPECT_EQ(bar.value(), bar.maximum());
  // characterCount includes the final paragraph separator, so the last valid cursor position is
  // one less.
  const int end = view.document()->characterCount() - 1;
  EXPECT_LE(LineTop(view, end), view.viewport()->height());
  EXPECT_GT(LineTop(view, end), view.viewport()->height() / 2) << "the end is at the bottom";
  const int laid_out_at_opening = LaidOutLines(view);
  EXPECT_LT(laid_out_at_opening, 60) << "of " << view.document()->blockCount();

  // Line by line upwards: every line in view moves down by exactly the step, also while the
  // lines above it are laid out for the first time and the scroll range changes under it.
  for (int step = 0; step < 120; ++step) {
    // A new line is chosen at mid-height for every step, since the former one moves down and would
    // leave the view. It is measured on the screen and not by the bar's value, which may be
    // renumbered when the range changes.
    const int watched =
        view.cursorForPosition(QPoint(20, view.viewport()->height() / 2)).position();
    const int before = LineTop(view, watched);
    bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
    ASSERT_EQ(LineTop(view, watched), before + bar.singleStep()) << "step " << step;
  }
  // Guards the loop above: if the steps had stayed within paragraphs laid out at opening, they
  // would have proved nothing about first-time layout.
  EXPECT_GT(LaidOutLines(view), laid_out_at_opening + 20);
  // A jump to the top shows the first line where Qt's own layout puts it.
  bar.setValue(0);
  // 4 pixels is the default margin of a QTextDocument.
  EXPECT_EQ(LineTop(view, 0), 4);
  // Back to the end, where a new line lands in view.
  view.AppendText(std::string("the newest line"));
  view.EndLine(true);
  EXPECT_EQ(bar.value(), bar.maximum());
  EXPECT_EQ(view.document()->lastBlock().previous().text(), QStringLiteral("the newest line"));
  // Top plus font height must fit, so the new line is visible as a whole and not just by its upper
  // edge.
  EXPECT_LE(LineTop(view, view.document()->lastBlock().previous().position()) +
                QFontMetrics(view.font()).height(),
            view.viewport()->height());
}

TEST_F(HistoryEditTest, AViewAtItsEndStaysThereWhenItsWidthChanges) {
  ShowLongHistory(view, 200);
  QScrollBar& bar = *view.verticalScrollBar();
  // From 300 the text is made narrower, wider and narrower again, so the rewrapping both lengthens
  // and shortens the document. A kept scroll value would miss the new maximum in either direction.
  for (int width : {200, 420, 300}) {
    view.resize(width, 120);
    EXPECT_EQ(bar.value(), bar.maximum()) << width;
    EXPECT_LE(LineTop(view, view.document()->characterCount() - 1), view.viewport()->height())
        << width;
  }
}

TEST_F(HistoryEditTest, RenderedMessagesShowEmoticonsLinksAndMissingPictures) {
  chat_test::FakeClient client;
  chat_test::FakeViews views;
  jwtalk::ChatSession session(client, views);
  jwtalk::Message m =
      chat_test::Incoming("2001@chat.zarn.im/TalkProxy_9", ":) see http://a.example/x /clip-image");
  // Forty characters have the form of a SHA-1 in hex, but no picture with this sum is supplied, so
  // a placeholder of the announced 30 by 20 pixels must appear.
  const std::string absent(40, 'a');
  m.param = "/clip-image:pos=30,len=11,sha1=" + absent + ",x=30,y=20";
  jwtalk::ChatData& data = session.GetChatData();
  data.FromMessage(m.from.Str(), m, nullptr, nullptr);
  data.Render(view);
  const QTextBlock line = view.document()->begin();
  std::vector<std::string> types;
  QImage placeholder;
  ui::ForEachRichObject(*view.document(), [&](ui::RichObject& o, int) {
    types.push_back(o.data().type);
    if (o.data().type == "clip_image") {
      placeholder = jwtalk::RichObjectValue(o).value<jwtalk::ClipImage>().image;
    }
  });
  EXPECT_EQ(types, (std::vector<std::string>{"face_image", "clip_image"}));
  ASSERT_EQ(placeholder.size(), QSize(30, 20));
  const auto* bits = placeholder.constBits();
  // Compares raw bytes, so every channel must be 78 and not just one colour.
  EXPECT_TRUE(std::all_of(bits, bits + placeholder.sizeInBytes(), [](uchar b) { return b == 78; }));
  EXPECT_EQ(line.blockFormat().leftMargin(), 10);
  EXPECT_EQ(view.LinkCount(), 1);
  // The link opens through the client.
  int link_pos = line.text().indexOf(QStringLiteral("http"));
  ASSERT_GE(link_pos, 0);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, PointOf(view, link_pos + 2));
  EXPECT_EQ(client.opened, (std::vector<std::string>{"http://a.example/x"}));
}

}  // namespace
