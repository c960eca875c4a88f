#pragma once

#include "chat/dnd_snapshot_wnd.h"
#include "chat/dragable_tabs_ctrl.h"
#include "chat/flashing_window.h"
#include "ctrls/nc_window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {

class ChatWindow;
class ChatWndManager;

// A top-level window whose client area is a tab strip with one chat window per tab, five at
// most. The chat windows belong to their conversations; the dock window only shows them.
// UI thread.
class ChatDockWindow final : public FlashingWindow<ctrls::AnimateNcWindow> {
 public:
  static constexpr int kMaxChats = 5;

  explicit ChatDockWindow(ChatWndManager& manager);
  ~ChatDockWindow() override;

  // Adds a tab for `w` before the tab of `before` (at the end when null or not here) and makes
  // it current. False when full or when `w` is here already.
  bool AddChat(ChatWindow* w, ChatWindow* before = nullptr);
  // The same at a tab position (-1 or past the last: the end); null when full.
  ctrls::TabsBase::Tab* InsertChat(ChatWindow* w, int position);
  void RemoveChat(ChatWindow* w, bool close_when_empty);
  // Closes every chat window; the dock window stays with the tabs whose windows declined.
  void CloseAll();
  void ActivateChat(ChatWindow* w);
  void OnCaptionChanged(ChatWindow* w);
  [[nodiscard]] const std::vector<ChatWindow*>& chats() const { return chats_; }
  [[nodiscard]] DragableTabsCtrl& tabs() { return tabs_; }

  // Tab dragging: an ordinary drag in the strip from a screen point; the tab position a tab
  // dropped at a screen point takes (-1: the end); a tab torn off the strip.
  bool BeginTabDrag(ctrls::TabsBase::Tab* tab, QPoint screen_point);
  [[nodiscard]] int TabIndexAt(int x, int y) const;
  void OnTabDragOff(ctrls::TabsBase::Tab* tab);
  // The torn-off tab follows the pointer until the left button comes up.
  void DragMoved(QPoint screen_point);
  void DragReleased();
  [[nodiscard]] bool dragging() const { return dragging_; }

  // Runs when the dock window has closed itself (the manager deletes it then).
  std::function<void()> WhenClosed;

  // A tab's label: captions longer than six bytes are cut to whole characters within six
  // bytes and get "...".
  [[nodiscard]] static std::string TabLabel(const std::string& caption);
  // The window size whose page area is `pane`: the caption, the strip and its margins added.
  [[nodiscard]] QSize SizeForPane(const QSize& pane);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Puts the chat of tab `from` at tab `to`, with a new tab; answers it.
  ctrls::TabsBase::Tab* MoveTab(int from, int to);
  void AttachTab(ChatWindow* w, ctrls::TabsBase::Tab& tab);
  void UpdateTitle();
  // Each tab's close button sits at its right end, placed again whenever the tabs move.
  void PlaceTabCloseButtons();
  void HideAndReport();

  ChatWndManager& manager_;
  DragableTabsCtrl tabs_;
  std::vector<ChatWindow*> chats_;
  bool closing_ = false;
  bool dragging_ = false;
};

// The dock windows of the chat session and where a chat window goes. UI thread.
class ChatWndManager {
 public:
  ChatWndManager() = default;
  ~ChatWndManager();
  ChatWndManager(const ChatWndManager&) = delete;
  ChatWndManager& operator=(const ChatWndManager&) = delete;

  // Puts `w` into a dock window: with `only_hidden` into a hidden one with room; else into the
  // first visible one with room, a hidden one with room, or a new one. True when placed.
  bool Place(ChatWindow* w, bool only_hidden);
  void OnDockClosed(ChatDockWindow* dock);

  [[nodiscard]] const std::vector<ChatDockWindow*>& docks() const { return docks_; }

  // The size new dock windows give their pane.
  void SetPaneSize(const QSize& size) { pane_size_ = size; }

  // A tab torn off `source`: a picture of the chat follows the pointer, and the tab docks into
  // the strip of any visible dock window it passes over. The end of the drag puts it where it
  // was dropped, or into a window of its own.
  void StartTabDrag(ChatDockWindow* source, ChatWindow* w);
  void MoveTabDrag(QPoint screen_point);
  void OnDragStop();
  [[nodiscard]] ChatWindow* dragged() const { return drag_.window; }
  [[nodiscard]] ChatDockWindow* drag_target() const { return drag_.target; }
  // Made hidden on first use, kept for the manager's life.
  [[nodiscard]] DndSnapshotWnd& snapshot();

 private:
  struct TabDrag {
    ChatWindow* window = nullptr;
    ChatDockWindow* source = nullptr;
    ChatDockWindow* target = nullptr;
    bool only_tab = false;
  };
  [[nodiscard]] bool Holds(const ChatDockWindow* dock) const;

  std::vector<ChatDockWindow*> docks_;  // in creation order, owned (deleted later)
  TabDrag drag_;
  std::unique_ptr<DndSnapshotWnd> snapshot_;
  bool reuse_ = true;
  QSize pane_size_{520, 572};
};

}  // namespace jwtalk
