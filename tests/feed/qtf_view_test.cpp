#include "feed/qtf_view.h"

#include "support/fixtures.h"
#include "support/qt_application.h"
#include "ui/ctrl_pos.h"
#include "ui/zoom.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace jwtalk {
namespace {

// The views lay out at the standard screen scale.
class QtEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    testing_support::EnsureQtApplication("feed_tests");
    ui::SetGuiScaleForTesting(ui::GuiScale{});
  }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtEnvironment);  // gtest owns it

constexpr char kTitle[] =
    "[*@(40.60.140) Ann Lee] shared a link&[2 A rather long title of a shared story that wraps "
    "over several lines at the width of a feed panel, with `[brackets`] and CJK \xE4\xB8\xAD\xE6"
    "\x96\x87]";

// The view's menu that is showing; null when none is.
QMenu* OpenMenu(const QtfView& view) {
  for (QMenu* menu : view.findChildren<QMenu*>()) {
    if (menu->isVisible()) {
      return menu;
    }
  }
  return nullptr;
}

int TextHeight(const QtfView& view) {
  return static_cast<int>(std::ceil(view.document()->size().height()));
}

// A panel with a coloured background, as feed panels have, and a view placed across it.
struct Panel {
  Panel() {
    window.resize(320, 240);
    window.setAutoFillBackground(true);
    QPalette look = window.palette();
    look.setColor(QPalette::Window, QColor(250, 230, 200));
    window.setPalette(look);
    view = new QtfView(&window);
    ui::Pos(*view).HSizePos(10, 10).TopPos(7, 1);
    other = new QLineEdit(&window);
    other->setGeometry(10, 200, 100, 24);
    window.show();
    QApplication::setActiveWindow(&window);
  }
  QWidget window;
  QtfView* view;
  QLineEdit* other;
};

TEST(QtfView, WithoutAWidthItsStandardWidthIs100) {
  QtfView view;
  view.resize(0, 0);
  ASSERT_TRUE(view.SetQtf(kTitle).ok);
  const QSize std_size = view.GetStdSize();
  EXPECT_EQ(std_size.width(), 100);
  EXPECT_EQ(std_size.height(), view.GetHeight(100));
  view.resize(300, 10);
  EXPECT_EQ(view.GetStdSize(), QSize(300, view.GetHeight(300)));
  EXPECT_LT(view.GetStdSize().height(), std_size.height());  // wider: fewer lines
}

// The view follows the height of its text, keeps its top and never scrolls.
TEST(QtfView, TakesTheHeightOfItsText) {
  Panel panel;
  QtfView& view = *panel.view;
  ASSERT_TRUE(view.SetQtf(kTitle).ok);
  QApplication::processEvents();
  EXPECT_EQ(view.y(), 7);
  EXPECT_EQ(view.width(), 300);
  const int tall = view.height();
  EXPECT_EQ(tall, TextHeight(view));
  EXPECT_GT(tall, 40);  // several lines
  EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  ASSERT_TRUE(view.SetQtf("one line").ok);
  QApplication::processEvents();
  EXPECT_EQ(view.height(), TextHeight(view));
  EXPECT_LT(view.height(), tall / 2);
  EXPECT_EQ(view.y(), 7);
  EXPECT_EQ(ui::VertPos(view), (ui::PosAxis{ui::PosAxis::Align::kLeft, 7, view.height()}));

  ui::Pos(view).HSizePos(10, 200);  // narrower: the text wraps to more lines, the view grows
  QApplication::processEvents();
  EXPECT_EQ(view.height(), TextHeight(view));
  EXPECT_TRUE(view.isReadOnly());
}

TEST(QtfView, IsTransparentOverItsPanel) {
  Panel panel;
  ASSERT_TRUE(panel.view->SetQtf(kTitle).ok);
  QApplication::processEvents();
  const QImage shot = panel.window.grab().toImage();
  const auto out = std::filesystem::path(::testing::TempDir()) / "qtf_view.png";
  shot.save(QString::fromStdString(out.string()));
  std::printf("rendered: %s\n", out.c_str());
  // The panel's colour shows at the view's last line end, right of the text.
  const QRect area = panel.view->geometry();
  EXPECT_EQ(shot.pixelColor(area.right() - 2, area.top() + 2).rgb(), QColor(250, 230, 200).rgb());
  EXPECT_EQ(shot.pixelColor(area.right() - 2, area.bottom() - 2).rgb(),
            QColor(250, 230, 200).rgb());
}

TEST(QtfView, DropsItsSelectionWhenTheFocusLeavesUnlessItsMenuIsOpen) {
  Panel panel;
  QtfView& view = *panel.view;
  ASSERT_TRUE(view.SetQtf(kTitle).ok);
  view.setFocus();
  view.selectAll();
  ASSERT_TRUE(view.textCursor().hasSelection());
  panel.other->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(view.textCursor().hasSelection());
  EXPECT_EQ(view.textCursor().position(), 0);

  // Right click: the menu opens, the selection stays while it is open.
  view.setFocus();
  view.selectAll();
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, QPoint(20, 5));
  QMenu* menu = OpenMenu(view);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(view.IsMenuOpen());
  EXPECT_TRUE(view.textCursor().hasSelection());
  ASSERT_EQ(menu->actions().size(), 1);
  QAction* copy = menu->actions().front();
  EXPECT_EQ(copy->text(), "Copy");
  EXPECT_EQ(copy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));

  QApplication::clipboard()->clear();
  copy->trigger();
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Ann Lee"))
      << QApplication::clipboard()->text().toStdString();

  // Closed with the focus back where it was: the view keeps its selection. (Only the view's
  // own posted calls run: the offscreen platform deactivates the window once a popup is gone,
  // which a desktop does not.)
  menu->hide();
  QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
  EXPECT_FALSE(view.IsMenuOpen());
  EXPECT_TRUE(view.hasFocus());
  EXPECT_TRUE(view.textCursor().hasSelection());

  // Closed after the focus moved on: the selection goes.
  QApplication::processEvents();
  QApplication::setActiveWindow(&panel.window);
  view.setFocus();
  view.selectAll();
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, QPoint(20, 5));
  menu = OpenMenu(view);
  ASSERT_NE(menu, nullptr);
  panel.other->setFocus();
  EXPECT_TRUE(view.textCursor().hasSelection());  // the menu is still open
  menu->hide();
  QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
  EXPECT_FALSE(view.textCursor().hasSelection());
}

}  // namespace
}  // namespace jwtalk
