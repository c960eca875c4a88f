// Dragging chat tabs on a real chat session: the drop position of a strip, reordering inside
// it, tearing a tab off, docking it into another dock window and dropping it outside.

#include "chat/chat_dock_window.h"
#include "chat/chat_session.h"
#include "chat/chat_window.h"
#include "chat/chat_window_views.h"
#include "chat/conversation.h"
#include "chat_test_env.h"
#include "storage/buddy.h"
#include "storage/chat_domains.h"
#include "support/qt_widget_app.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

// Turns a user id into the bare jid on the configured server, so "1002" becomes "1002@" and the
// chat domain.
std::string Bare(const std::string& uid) { return uid + "@" + ChatServerDomain(); }

// The drag functions take screen positions, while a widget's own geometry is relative to its
// parent.
QRect OnScreen(const QWidget& w) { return {w.mapToGlobal(QPoint(0, 0)), w.size()}; }

// Uses the real ChatWindowViews with a fake client, so tabs, docks and the drag snapshot are
// actual widgets whose geometry the tests measure.
class ChatTabDragTest : public ::testing::Test {
 protected:
  // Runs before the first fixture object is built, since no widget may exist without the
  // application object.
  static void SetUpTestSuite() { testing_support::EnsureWidgetApp(); }
  void SetUp() override {
    for (const char* uid : {"1002", "1003", "1004"}) {
      client_.SetOnline(client_.AddFriend(Bare(uid), std::string("Friend ") + uid));
    }
    client_.data->GetSelf()->name = "Me";
    // Session and views refer to each other: the session takes the views when constructed, and the
    // views learn of the session afterwards through Attach.
    session_ = std::make_unique<ChatSession>(client_, views_);
    views_.Attach(session_.get());
  }
  // The session goes first, while the client and views it refers to are still alive.
  void TearDown() override { session_.reset(); }

  ChatWindow& Open(const std::string& uid) {
    Conversation* c = session_->OpenChatWith(*client_.data->FindBuddy(net::Jid(Bare(uid))));
    // The conversation holds its window through an interface; the cast reaches the real class,
    // which knows its dock. The conversation keeps ownership.
    auto* w = dynamic_cast<ChatWindow*>(c->window.get());
    w->ShowWindow(true);
    return *w;
  }
  // The dock window of three chats, on screen.
  ChatDockWindow& ThreeTabs() {
    // The order of opening is the order of the tabs: a_ at 0, b_ at 1, c_ at 2.
    a_ = &Open("1002");
    b_ = &Open("1003");
    c_ = &Open("1004");
    ChatDockWindow* dock = a_->dock();
    dock->move(100, 100);
    dock->show();
    return *dock;
  }
  static QPoint MiddleOf(const QWidget& tab) { return OnScreen(tab).center(); }

  chat_test::FakeClient client_;
  ChatWindowViews views_;
  std::unique_ptr<ChatSession> session_;
  ChatWindow* a_ = nullptr;
  ChatWindow* b_ = nullptr;
  ChatWindow* c_ = nullptr;
};

TEST_F(ChatTabDragTest, TabIndexAtGivesTheDropPosition) {
  ChatDockWindow& dock = ThreeTabs();
  DragableTabsCtrl& tabs = dock.tabs();
  ASSERT_EQ(tabs.GetCount(), 3);
  const QRect first = OnScreen(*tabs.GetTab(0));
  const QRect second = OnScreen(*tabs.GetTab(1));
  const QRect last = OnScreen(*tabs.GetTab(2));
  // One height serves all the probes, so only the horizontal position decides the answer.
  const int y = first.center().y();
  EXPECT_EQ(dock.TabIndexAt(first.left() - 50, y), 0) << "left of the first tab";
  EXPECT_EQ(dock.TabIndexAt(first.center().x(), y), 0);
  EXPECT_EQ(dock.TabIndexAt(second.center().x(), y), 1);
  EXPECT_EQ(dock.TabIndexAt(last.center().x(), y), 2);
  EXPECT_EQ(dock.TabIndexAt(last.left() + last.width() + 40, y), -1) << "right of the last";
}

TEST_F(ChatTabDragTest, DraggingTheSecondTabPastHalfTheThirdPutsItThird) {
  ChatDockWindow& dock = ThreeTabs();
  DragableTabsCtrl& tabs = dock.tabs();
  ctrls::TabsBase::Tab* second = tabs.GetTab(1);
  const int third_left = tabs.GetTab(2)->x();
  const QPoint from = MiddleOf(*second);
  ASSERT_TRUE(tabs.BeginDrag(second, from));
  // Six tenths of a tab's width is just past the half that makes neighbours change places: with a
  // width of 100 the tab moves 60, beyond 50.
  tabs.MoveDrag(from + QPoint(second->width() * 6 / 10, 0));
  EXPECT_LT(tabs.GetTab(2)->x(), third_left) << "the third tab made room on the left";
  ctrls::TabsBase::Tab* moved = tabs.EndDrag();
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->index, 2);
  EXPECT_EQ(tabs.current(), moved);
  // The dock's list of chats has to follow the strip, or tab positions and chats would no longer
  // match.
  EXPECT_EQ(dock.chats(), (std::vector<ChatWindow*>{a_, c_, b_}));
  EXPECT_EQ(tabs.GetTab(2)->page, b_);

  // A short drag leaves the order.
  ASSERT_TRUE(tabs.BeginDrag(tabs.GetTab(0), MiddleOf(*tabs.GetTab(0))));
  tabs.MoveDrag(MiddleOf(*tabs.GetTab(0)) + QPoint(3, 0));
  (void)tabs.EndDrag();
  EXPECT_EQ(dock.chats(), (std::vector<ChatWindow*>{a_, c_, b_}));
}

TEST_F(ChatTabDragTest, ATornOffTabDroppedOutsideGetsAWindowOfItsOwn) {
  ChatDockWindow& dock = ThreeTabs();
  DragableTabsCtrl& tabs = dock.tabs();
  const QPoint from = MiddleOf(*tabs.GetTab(1));
  ASSERT_TRUE(tabs.BeginDrag(tabs.GetTab(1), from));
  // 35 px below the strip's top tears it off.
  const int strip_top = OnScreen(tabs).top();
  tabs.MoveDrag({from.x(), strip_top + DragableTabsCtrl::kStripBand});
  ChatWndManager& manager = views_.manager();
  // From the tear-off on, the manager holds the dragged chat, and further moves go to the source
  // dock's DragMoved instead of the strip's MoveDrag.
  EXPECT_EQ(manager.dragged(), b_);
  EXPECT_TRUE(dock.dragging());
  EXPECT_EQ(manager.drag_target(), &dock) << "still in the source's band";
  EXPECT_FALSE(manager.snapshot().snapshot().isNull());
  // Far from the strip there is no target, the chat has left its old dock and the snapshot follows
  // the pointer.
  dock.DragMoved({from.x() + 400, from.y() + 300});
  EXPECT_EQ(manager.drag_target(), nullptr);
  EXPECT_EQ(dock.chats().size(), 2U);
  EXPECT_TRUE(manager.snapshot().isVisible());
  dock.DragReleased();
  EXPECT_FALSE(manager.snapshot().isVisible());
  EXPECT_EQ(manager.dragged(), nullptr);
  ASSERT_NE(b_->dock(), nullptr);
  // Released without a target, the chat gets a new dock, which makes two with the source.
  EXPECT_NE(b_->dock(), &dock);
  EXPECT_TRUE(b_->dock()->isVisible());
  EXPECT_EQ(manager.docks().size(), 2U);
}

TEST_F(ChatTabDragTest, AnOnlyTabTornOffAndDroppedGoesBackToItsWindow) {
  ChatWindow& w = Open("1002");
  ChatDockWindow* dock = w.dock();
  dock->move(100, 100);
  dock->show();
  DragableTabsCtrl& tabs = dock->tabs();
  const QPoint from = MiddleOf(*tabs.GetTab(0));
  ASSERT_TRUE(tabs.BeginDrag(tabs.GetTab(0), from));
  // 60 below the strip's top is beyond its band, so this move tears the tab off.
  tabs.MoveDrag({from.x(), OnScreen(tabs).top() + 60});
  EXPECT_FALSE(dock->isVisible()) << "the window of the only tab hides";
  dock->DragMoved({from.x() + 500, from.y() + 300});
  dock->DragReleased();
  // Its old, hidden dock is shown again rather than a second one being made, so the count stays at
  // one.
  EXPECT_EQ(w.dock(), dock);
  EXPECT_TRUE(dock->isVisible());
  EXPECT_EQ(views_.manager().docks().size(), 1U);
}

TEST_F(ChatTabDragTest, ATornOffTabDocksIntoAnotherWindowsStripAndDragsOnThere) {
  ChatDockWindow& first = ThreeTabs();
  // Give the third chat a window of its own first.
  DragableTabsCtrl& strip = first.tabs();
  QPoint from = MiddleOf(*strip.GetTab(2));
  ASSERT_TRUE(strip.BeginDrag(strip.GetTab(2), from));
  strip.MoveDrag({from.x(), from.y() + 80});
  first.DragMoved({from.x() + 300, from.y() + 400});
  first.DragReleased();
  ChatDockWindow* second = c_->dock();
  ASSERT_NE(second, &first);
  // Moved away from the first window at (100, 100); the tab's middle is measured again afterwards
  // because its screen position has changed.
  second->move(700, 500);

  // Now drag it back over the first window's tab band.
  DragableTabsCtrl& own = second->tabs();
  from = MiddleOf(*own.GetTab(0));
  ASSERT_TRUE(own.BeginDrag(own.GetTab(0), from));
  own.MoveDrag({from.x(), from.y() + 80});
  EXPECT_FALSE(second->isVisible());
  const QRect band = first.frameGeometry();
  const QPoint over(OnScreen(*strip.GetTab(1)).center().x(), band.top() + 40);
  // The move is sent to the source dock although the pointer is over the first one. Docking
  // happens during this move, without a release.
  second->DragMoved(over);
  EXPECT_EQ(c_->dock(), &first);
  EXPECT_EQ(first.chats().size(), 3U);
  EXPECT_FALSE(views_.manager().snapshot().isVisible());
  EXPECT_FALSE(second->dragging()) << "the tear-off ended";
  EXPECT_EQ(views_.manager().dragged(), nullptr);
  EXPECT_TRUE(strip.dragging()) << "and goes on as a drag inside the strip";
  (void)strip.EndDrag();
  EXPECT_EQ(c_->dock(), &first);
}

}  // namespace
}  // namespace jwtalk
