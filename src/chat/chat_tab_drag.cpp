// Dragging chat tabs: within a dock window's strip, torn off as a picture that follows the
// pointer, and docked into another dock window's strip or dropped into a window of its own.

#include "chat/chat_dock_window.h"
#include "chat/chat_images.h"
#include "chat/chat_window.h"

#include <QCursor>
#include <QMouseEvent>

#include <algorithm>

namespace jwtalk {
namespace {

// Below the caption and the tab strip: what the snapshot shows.
constexpr int kSnapshotSkip = 68;
// The band of a dock window where a dragged tab docks, below its top edge.
constexpr int kBandTop = 25;
constexpr int kBandBottom = 60;
// The snapshot's corner relative to the pointer.
constexpr QPoint kSnapshotOffset(30, 10);

bool InTabBand(const ChatDockWindow& dock, QPoint p) {
  const QRect r = dock.frameGeometry();
  return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() + kBandTop &&
         p.y() < r.top() + kBandBottom;
}

QRect ScreenRect(const QWidget& w) { return {w.mapToGlobal(QPoint(0, 0)), w.size()}; }

}  // namespace

// --- The dock window's side ---

bool ChatDockWindow::BeginTabDrag(ctrls::TabsBase::Tab* tab, QPoint screen_point) {
  return tabs_.BeginDrag(tab, screen_point);
}

int ChatDockWindow::TabIndexAt(int x, int y) const {
  const int n = tabs_.GetCount();
  if (n == 0) {
    return -1;
  }
  const auto right = [](const QRect& r) { return r.left() + r.width(); };
  const auto bottom = [](const QRect& r) { return r.top() + r.height(); };
  if (x <= right(ScreenRect(*tabs_.GetTab(0)))) {
    return 0;
  }
  if (n == 1) {
    return -1;
  }
  for (int i = 1; i < n; ++i) {
    const QRect tab = ScreenRect(*tabs_.GetTab(i));
    const QRect before = ScreenRect(*tabs_.GetTab(i - 1));
    if ((x >= tab.left() && x <= right(tab)) ||
        (x >= right(before) && x <= right(tab) && y >= before.top() && y <= bottom(before))) {
      return i;
    }
  }
  return -1;
}

ctrls::TabsBase::Tab* ChatDockWindow::MoveTab(int from, int to) {
  if (from < 0 || from >= static_cast<int>(chats_.size())) {
    return nullptr;
  }
  ChatWindow* w = chats_[static_cast<size_t>(from)];
  if (from == to) {
    return tabs_.GetTab(from);
  }
  RemoveChat(w, false);
  return InsertChat(w, to);
}

void ChatDockWindow::OnTabDragOff(ctrls::TabsBase::Tab* tab) {
  auto* w = tab != nullptr ? dynamic_cast<ChatWindow*>(tab->page.data()) : nullptr;
  if (w == nullptr) {
    return;
  }
  dragging_ = true;
  manager_.StartTabDrag(this, w);
  // A hidden window cannot hold the pointer: the snapshot takes it then.
  if (isVisible()) {
    grabMouse();
  } else if (manager_.snapshot().isVisible()) {
    manager_.snapshot().grabMouse();
  }
}

void ChatDockWindow::DragMoved(QPoint screen_point) {
  if (dragging_) {
    manager_.MoveTabDrag(screen_point);
  }
}

void ChatDockWindow::DragReleased() {
  if (!dragging_) {
    return;
  }
  dragging_ = false;
  releaseMouse();
  manager_.snapshot().releaseMouse();
  manager_.OnDragStop();
}

void ChatDockWindow::mouseMoveEvent(QMouseEvent* event) {
  ctrls::AnimateNcWindow::mouseMoveEvent(event);
  DragMoved(event->globalPosition().toPoint());
}

void ChatDockWindow::mouseReleaseEvent(QMouseEvent* event) {
  ctrls::AnimateNcWindow::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) {
    DragReleased();
  }
}

// --- The manager's side ---

DndSnapshotWnd& ChatWndManager::snapshot() {
  if (snapshot_ == nullptr) {
    snapshot_ = std::make_unique<DndSnapshotWnd>();
    snapshot_->hide();
  }
  return *snapshot_;
}

bool ChatWndManager::Holds(const ChatDockWindow* dock) const {
  return dock != nullptr && std::find(docks_.begin(), docks_.end(), dock) != docks_.end();
}

void ChatWndManager::StartTabDrag(ChatDockWindow* source, ChatWindow* w) {
  if (source == nullptr || w == nullptr) {
    return;
  }
  drag_ = {w, source, source, source->chats().size() == 1};
  const QRect r = source->frameGeometry().adjusted(0, kSnapshotSkip, 0, 0);
  snapshot().SetSnapshot(CaptureScreenRect(r.x(), r.y(), r.width(), r.height()));
  // The snapshot forwards the pointer to the source while it holds the grab.
  snapshot().WhenMouse = [this, source](QMouseEvent& event) {
    if (!Holds(source)) {
      return;
    }
    if (event.type() == QEvent::MouseMove) {
      source->DragMoved(event.globalPosition().toPoint());
    } else if (event.type() == QEvent::MouseButtonRelease && event.button() == Qt::LeftButton) {
      source->DragReleased();
    }
  };
  if (drag_.only_tab) {
    source->hide();
    snapshot().move(QCursor::pos() - kSnapshotOffset);
    snapshot().show();
  }
}

void ChatWndManager::MoveTabDrag(QPoint p) {
  ChatWindow* w = drag_.window;
  if (w == nullptr) {
    return;
  }
  DndSnapshotWnd& picture = snapshot();
  picture.move(p - kSnapshotOffset);
  if (drag_.target != nullptr) {
    if (InTabBand(*drag_.target, p)) {
      return;
    }
    drag_.target->RemoveChat(w, false);
    drag_.target = nullptr;
    picture.show();
    picture.raise();
  }
  ChatDockWindow* docked = nullptr;
  ctrls::TabsBase::Tab* tab = nullptr;
  for (ChatDockWindow* dock : docks_) {
    if (dock->isVisible() && InTabBand(*dock, p)) {
      tab = dock->InsertChat(w, dock->TabIndexAt(p.x(), p.y()));
      if (tab != nullptr) {
        docked = dock;
        break;
      }
    }
  }
  if (docked == nullptr) {
    return;
  }
  picture.hide();
  docked->show();
  docked->raise();
  docked->activateWindow();
  drag_.target = docked;
  // The tear-off ends; the user goes on dragging the tab inside its new strip.
  if (Holds(drag_.source) && drag_.source->dragging()) {
    drag_.source->DragReleased();
  } else {
    OnDragStop();
  }
  (void)docked->BeginTabDrag(tab, p);
}

void ChatWndManager::OnDragStop() {
  ChatWindow* w = drag_.window;
  if (w == nullptr) {
    return;
  }
  DndSnapshotWnd& picture = snapshot();
  picture.hide();
  picture.WhenMouse = nullptr;
  if (drag_.target != nullptr) {
    // Never lost behind a hidden window: a drop back into a hidden source shows it again.
    drag_.target->show();
  } else if (drag_.only_tab && Holds(drag_.source) && drag_.source->AddChat(w)) {
    drag_.source->show();
  } else {
    reuse_ = false;
    if (!Place(w, true)) {
      (void)Place(w, false);
    }
    reuse_ = true;
  }
  drag_ = {};
}

}  // namespace jwtalk
