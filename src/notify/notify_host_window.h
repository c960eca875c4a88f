#pragma once

#include "ctrls/list_view.h"
#include "ctrls/mixins.h"
#include "ctrls/nc_window.h"
#include "ctrls/static_text.h"
#include "notify/notify_host.h"
#include "notify/toast_timeline.h"

#include <QColor>
#include <QMargins>
#include <QPalette>
#include <QPointer>
#include <QRect>

#include <functional>
#include <vector>

class QMenu;

namespace jwtalk {

class NotifyData;
class NotifySession;

// Where a toast of content height `content_h` (and list content height `list_h`) sits in the
// work area `wa`, and whether its list needs the scroll bar. A friend-online toast hugs its
// control.
struct ToastPlacement {
  QRect rect;
  bool scroll_bar = false;
};
[[nodiscard]] ToastPlacement PlaceToast(const QRect& wa, int content_h, int list_h,
                                        bool hug_content);
// The chat toast: 324 x 105, its left edge 353 pixels left of the work area's right edge, its
// top where the other toast's would be.
[[nodiscard]] ToastPlacement PlaceChatToast(const QRect& wa, int content_h, int list_h);

// What sets one kind of toast apart from the other: the queue it shows, its skin, where its
// list sits, the ink of its page label and how long its last page waits. The chat toast is a
// dark one: its page number and its messages are written in white.
struct ToastKind {
  bool chat = false;
  const char* window_skin = "window_notify";
  const char* previous_skin = "notify_prev";
  const char* next_skin = "notify_next";
  QPalette::ColorRole page_ink = QPalette::Link;
  // What shows behind the content until the skin dresses the window; invalid: the palette's.
  QColor background;
  QMargins list_margins{5, 29, 2, 25};
  int fade_out_wait_s = 5;

  [[nodiscard]] static ToastKind Notify() { return {}; }
  [[nodiscard]] static ToastKind Chat();
};

// The toast at the lower right corner of the work area: shows the session's queue one record
// at a time, fades in, slides on by itself, rests while the mouse is over it, fades out after
// the last record and then closes; the session deletes its records and the window. Never
// takes the focus. UI thread.
class NotifyHostWindow : public ctrls::MouseMonitor<ctrls::TimeAccumulateUserEvent<ctrls::NcWindow>>,
                         public NotifyHost,
                         public ToastPages {
 public:
  NotifyHostWindow(NotifySession& session, std::function<void()> on_closed);
  ~NotifyHostWindow() override;
  NotifyHostWindow(const NotifyHostWindow&) = delete;
  NotifyHostWindow& operator=(const NotifyHostWindow&) = delete;

  // NotifyHost.
  bool Open() override;
  [[nodiscard]] bool IsOpen() const override { return open_; }
  void Close() override;
  void AddData(NotifyData* record) override;
  void OnDataRemoved(int index) override;

  bool SetCurrent(int index);
  void ShowPrevious();
  void ShowNext();
  void UpdatePager();
  void Layout();
  // Coalesces bursts of layout requests (a control that resizes itself again and again).
  void RequestLayout();
  [[nodiscard]] bool IsBusy() const override;
  // The menu of the menu button.
  void BuildMenu(QMenu& menu);

  [[nodiscard]] int current() const { return current_; }
  [[nodiscard]] QWidget* current_ctrl() const { return current_ctrl_; }
  [[nodiscard]] ctrls::ListView& list() { return list_; }
  [[nodiscard]] ctrls::StaticText& page_label() { return page_label_; }
  [[nodiscard]] QWidget& previous_button() { return previous_; }
  [[nodiscard]] QWidget& next_button() { return next_; }
  [[nodiscard]] ToastTimeline& timeline() { return timeline_; }

  // ToastPages.
  [[nodiscard]] int PageCount() const override;
  [[nodiscard]] int CurrentPage() const override { return current_; }
  [[nodiscard]] bool IsPriorityOnView() const override;
  [[nodiscard]] bool IsMouseInside() override;
  [[nodiscard]] bool HasFocusInside() const override;
  void ShowPage(int index) override { SetCurrent(index); }
  void SetOpacity(int alpha) override;
  void CloseToast() override { Close(); }

 protected:
  NotifyHostWindow(NotifySession& session, std::function<void()> on_closed, ToastKind kind);
  // The control of the page just shown, already in the list.
  virtual void OnCtrlShown(QWidget* /*ctrl*/) {}
  [[nodiscard]] NotifySession& session() const { return session_; }
  [[nodiscard]] std::vector<NotifyData*>& records() const;
  void set_current(int index) { current_ = index; }
  // Takes the control on view out of the list: deleted unless its record keeps it.
  void ReleaseCurrentCtrl();

  // MouseMonitor.
  void MouseIn() override { timeline_.OnMouseEnter(); }
  void MouseOut() override { timeline_.OnMouseLeave(); }
  void closeEvent(QCloseEvent* event) override;

 private:
  [[nodiscard]] NotifyData* RecordOnView() const;

  const ToastKind kind_;
  NotifySession& session_;
  std::function<void()> on_closed_;
  int current_ = 0;
  // The control on view. A kept one belongs to its record's owner, which may delete it first.
  QPointer<QWidget> current_ctrl_;
  bool keep_ = false;
  bool open_ = false;
  ctrls::ListView list_{this};
  ctrls::StaticText page_label_{this};
  ctrls::ClickTrackingCtrl<ctrls::Button> previous_{this};
  ctrls::ClickTrackingCtrl<ctrls::Button> next_{this};
  ctrls::Button menu_button_{this};
  ToastTimeline timeline_;
};

}  // namespace jwtalk
