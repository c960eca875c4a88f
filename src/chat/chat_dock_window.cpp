/*
 * Shows chat windows as tabs of shared top-level windows and decides which of those windows a chat
 * goes to. ChatWndManager::Place finds or makes a dock, and AttachTab moves the chat window under
 * the strip's page area and hooks its WhenClose. From there a closing chat runs RemoveChat, and
 * the last one to go leads through HideAndReport to the manager, which deletes the dock. The
 * chats_ list holds pointers the dock does not own, so they are handed back before the dock dies.
 */
#include "chat/chat_dock_window.h"

#include "chat/chat_window.h"
#include "ctrls/skin_binder.h"

#include <QCloseEvent>
#include <QTimer>

#include <algorithm>

namespace jwtalk {
namespace {

// The caption band of an unskinned frame, and the tab strip's place below it.
constexpr int kStripTop = 26;
constexpr int kTabCloseSize = 12;
constexpr char kTabCloseName[] = "chattabclose0_btn";

}  // namespace

std::string ChatDockWindow::TabLabel(const std::string& caption) {
  constexpr size_t kMaxBytes = 6;
  if (caption.size() <= kMaxBytes) {
    return caption;
  }
  // The caption is longer than six bytes here, so reading caption[cut] stays in range. With two
  // ASCII letters and two three-byte characters, byte 6 is a continuation byte, the cut backs up
  // to 5, and one whole character follows the letters.
  size_t cut = kMaxBytes;
  // Never inside a character: back up over continuation bytes.
  while (cut > 0 && (static_cast<unsigned char>(caption[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return caption.substr(0, cut) + "...";
}

ChatDockWindow::ChatDockWindow(ChatWndManager& manager) : manager_(manager), tabs_(this) {
  ctrls::BindWindowSkin(*this, "window_chat");
  // A pane is never smaller than 502 by 472, so neither is the dock's page area: a smaller one
  // would cut off the pane's send bar.
  setMinimumSize(SizeForPane(QSize(502, 472)));
  resize(minimumSize());
  // The strip lays its page area out when it is resized itself, which for a dock not yet shown
  // happens only at the first show: the panes follow the page area, not the dock's own resize.
  tabs_.page_area().installEventFilter(this);
  tabs_.WhenSet = [this] { UpdateTitle(); };
  tabs_.WhenMoveTab = [this](int from, int to) { return MoveTab(from, to); };
  tabs_.WhenDragOff = [this](ctrls::TabsBase::Tab* tab) { OnTabDragOff(tab); };
  WhenClose = [this] { CloseAll(); };
}

ChatDockWindow::~ChatDockWindow() {
  tabs_.page_area().removeEventFilter(this);
  // The chat windows belong to their conversations: take them out before the children go.
  for (ChatWindow* w : chats_) {
    w->SetDock(nullptr);
    // The callback captured this dock and would otherwise be left pointing at a destroyed one.
    w->WhenClose = nullptr;
    w->hide();
    w->setParent(nullptr);
  }
}

void ChatDockWindow::resizeEvent(QResizeEvent* event) {
  ctrls::AnimateNcWindow::resizeEvent(event);
  // SizeForPane uses the same margins and must change along with these. A dock of 522 by 600 gives
  // the strip 520 by 572.
  tabs_.setGeometry(rect().adjusted(1, kStripTop, -1, -2));
  PlaceTabCloseButtons();
}

QSize ChatDockWindow::SizeForPane(const QSize& pane) {
  tabs_.setGeometry(rect().adjusted(1, kStripTop, -1, -2));
  // The page area has to be laid out for the present window size before it is measured, or the
  // difference below would mix two layouts. If the window is 600 by 500 and the page area 598 by
  // 440, a pane of 520 by 572 needs 522 by 632.
  tabs_.LayoutTabs();
  return pane + (size() - tabs_.page_area().size());
}

bool ChatDockWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == &tabs_.page_area()) {
    // Every pane is resized, not just the current one, so a tab chosen later already has the right
    // size.
    for (ChatWindow* w : chats_) {
      w->setGeometry(tabs_.page_area().rect());
    }
  }
  return ctrls::AnimateNcWindow::eventFilter(watched, event);
}

void ChatDockWindow::showEvent(QShowEvent* event) {
  ctrls::AnimateNcWindow::showEvent(event);
  PlaceTabCloseButtons();
}

void ChatDockWindow::closeEvent(QCloseEvent* event) {
  // The event is refused because a chat window may decline to close; hiding the dock is left to
  // CloseAll.
  event->ignore();
  CloseAll();
}

bool ChatDockWindow::AddChat(ChatWindow* w, ChatWindow* before) {
  if (static_cast<int>(chats_.size()) >= kMaxChats ||
      std::find(chats_.begin(), chats_.end(), w) != chats_.end()) {
    return false;
  }
  const auto at = std::find(chats_.begin(), chats_.end(), before);
  chats_.insert(at, w);
  ctrls::TabsBase::Tab* tab = tabs_.InsertTab(tabs_.GetCount());
  AttachTab(w, *tab);
  return true;
}

ctrls::TabsBase::Tab* ChatDockWindow::InsertChat(ChatWindow* w, int position) {
  if (static_cast<int>(chats_.size()) >= kMaxChats ||
      std::find(chats_.begin(), chats_.end(), w) != chats_.end()) {
    return nullptr;
  }
  const int count = static_cast<int>(chats_.size());
  // A count of 3 turns both -1 and 7 into 3, the end.
  const int index = position < 0 || position > count ? count : position;
  // The list follows the strip, so that an append lands in both.
  chats_.insert(chats_.begin() + index, w);
  ctrls::TabsBase::Tab* tab = tabs_.InsertTab(index);
  AttachTab(w, *tab);
  return tab;
}

void ChatDockWindow::AttachTab(ChatWindow* w, ctrls::TabsBase::Tab& tab) {
  w->setParent(&tabs_.page_area());
  w->setGeometry(tabs_.page_area().rect());
  tab.page = w;
  tab.setText(QString::fromStdString(TabLabel(w->GetCaption())));
  tab.setToolTip(QString::fromStdString(w->GetCaption()));
  auto* close = new ctrls::Button(&tab);
  close->setText(QString(QChar(0x00D7)));
  close->setObjectName(kTabCloseName);
  close->WhenAction = [this, w] {
    // The pointer is only compared until it is found in the list, so a click that comes after the
    // chat has left the dock does nothing.
    if (std::find(chats_.begin(), chats_.end(), w) != chats_.end()) {
      (void)w->Close();
    }
  };
  close->show();
  w->SetDock(this);
  w->WhenClose = [this, w] { RemoveChat(w, true); };
  tabs_.SetActiveTab(tab.index);
  w->show();
  UpdateTitle();
  PlaceTabCloseButtons();
}

void ChatDockWindow::PlaceTabCloseButtons() {
  for (int i = 0; i < tabs_.GetCount(); ++i) {
    ctrls::TabsBase::Tab* tab = tabs_.GetTab(i);
    if (auto* close = tab->findChild<ctrls::Button*>(kTabCloseName)) {
      // In a tab 80 wide and 24 high the button lands at x 64 and y 6.
      close->setGeometry(tab->width() - kTabCloseSize - 4, (tab->height() - kTabCloseSize) / 2,
                         kTabCloseSize, kTabCloseSize);
    }
  }
}

void ChatDockWindow::RemoveChat(ChatWindow* w, bool close_when_empty) {
  const auto it = std::find(chats_.begin(), chats_.end(), w);
  if (it != chats_.end()) {
    tabs_.RemoveTab(tabs_.FindTab(w));
    w->WhenClose = nullptr;
    w->SetDock(nullptr);
    chats_.erase(it);
    UpdateTitle();
    PlaceTabCloseButtons();
  }
  // During CloseAll the report is held back, so that the dock is reported once, after the walk,
  // and not from inside the last window's close.
  if (!closing_ && close_when_empty && chats_.empty()) {
    HideAndReport();
  }
}

void ChatDockWindow::CloseAll() {
  closing_ = true;
  // Closing a chat window drops it from the list: walk a copy.
  const std::vector<ChatWindow*> chats = chats_;
  for (ChatWindow* w : chats) {
    // The first refusal ends the walk: if the second of three chats declines, the first is gone
    // and the third is not asked.
    if (!w->Close()) {
      break;
    }
  }
  closing_ = false;
  if (chats_.empty()) {
    HideAndReport();
  }
}

void ChatDockWindow::HideAndReport() {
  hide();
  if (WhenClosed) {
    WhenClosed();
  }
}

void ChatDockWindow::ActivateChat(ChatWindow* w) {
  tabs_.SetActiveTab(tabs_.FindTab(w));
  show();
  raise();
  activateWindow();
}

void ChatDockWindow::OnCaptionChanged(ChatWindow* w) {
  const int index = tabs_.FindTab(w);
  if (index < 0) {
    return;
  }
  ctrls::TabsBase::Tab* tab = tabs_.GetTab(index);
  tab->setText(QString::fromStdString(TabLabel(w->GetCaption())));
  tab->setToolTip(QString::fromStdString(w->GetCaption()));
  UpdateTitle();
}

void ChatDockWindow::UpdateTitle() {
  ctrls::TabsBase::Tab* current = tabs_.current();
  // The title is the shortened tab label; the full caption is only in the tab's tool tip.
  const QString title = current != nullptr ? current->text() : QString();
  SetTitle(title);
  setWindowTitle(title);
}

// --- The manager ---

ChatWndManager::~ChatWndManager() {
  for (ChatDockWindow* dock : docks_) {
    delete dock;
  }
}

bool ChatWndManager::Place(ChatWindow* w, bool only_hidden) {
  const auto take = [w](ChatDockWindow* dock) {
    if (!dock->AddChat(w)) {
      return false;
    }
    dock->show();
    return true;
  };
  if (only_hidden) {
    // The visibility test must come before take, which shows the dock it fills. Without a hidden
    // dock that has room the answer is false, and no new dock is made.
    return std::any_of(docks_.begin(), docks_.end(),
                       [&](ChatDockWindow* d) { return !d->isVisible() && take(d); });
  }
  if (reuse_) {
    for (ChatDockWindow* dock : docks_) {
      if (dock->isVisible() && take(dock)) {
        return true;
      }
    }
    for (ChatDockWindow* dock : docks_) {
      if (!dock->isVisible() && take(dock)) {
        return true;
      }
    }
  }
  auto* dock = new ChatDockWindow(*this);
  // The callback is set before the chat goes in, so the manager hears of the close whenever it
  // comes.
  dock->WhenClosed = [this, dock] { OnDockClosed(dock); };
  dock->resize(dock->SizeForPane(pane_size_));
  docks_.push_back(dock);
  return take(dock);
}

void ChatWndManager::OnDockClosed(ChatDockWindow* dock) {
  const auto it = std::find(docks_.begin(), docks_.end(), dock);
  if (it == docks_.end()) {
    // A dock that reports twice is no longer in the list the second time, so it is scheduled for
    // deletion once.
    return;
  }
  docks_.erase(it);
  // Called from inside the dock window's own handlers.
  dock->deleteLater();
}

}  // namespace jwtalk
