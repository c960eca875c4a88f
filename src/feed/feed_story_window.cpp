/*
 * Builds and runs the window of one story: the constructor makes a story control from a rendered
 * copy of the story, makes the comment box, and lets Setup put the two together. ShowAt then
 * chooses a place and FitToContent the final size, which is worked out again when the list reports
 * a size change. Text sent from the box goes to the story control, while the session's realtime
 * signal makes the comment list fetch newer comments. Closing keys and the system's close meet in
 * Close, which leaves the rest to WhenClose when an owner has set it.
 */
#include "feed/feed_story_window.h"

#include "appdata/app_images.h"
#include "appdata/image_lists.h"
#include "base/stat_tool.h"
#include "ctrls/async_head.h"
#include "ctrls/caption_title.h"
#include "ctrls/window_placement.h"
#include "feed/feed_ctrl_for_window.h"
#include "feed/feed_info_panel.h"
#include "feed/feed_reply_list.h"
#include "feed/feed_views_client.h"
#include "feed/story_window_parts.h"
#include "feed/work_area.h"
#include "skin/bind/skin_items.h"
#include "social/feed_realtime_update.h"
#include "social/feed_session.h"
#include "ui/ctrl_pos.h"
#include "ui/time_callback.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScrollBar>

namespace jwtalk {
namespace {

// Separate ids let Flash(false) stop the flashing without cancelling a pending focus callback of
// the same window.
enum Timer : int { kFlashTimer = 1, kFocusTimer = 2 };

constexpr char kNoPromptKey[] = "main.feedwnd-notify";
constexpr int kPlainLayoutWidth = 430;
constexpr int kFlashTicks = 1;  // one alert per batch of comments

// Where the next cascaded story window goes, for every story window of the process.
QPoint& CascadeOffsets() {
  // One value for the whole process: Cascade reads it, moves it on and sets it back to (0, 0) when
  // the next window would not fit.
  static QPoint offsets;
  return offsets;
}

struct WindowIcons {
  const char* large;
  const char* small;
};

// A kind outside 1 to 4 gives two nulls, which Setup answers with the application's chat icons.
WindowIcons IconsOf(int view_kind) {
  switch (view_kind) {
    case 1:
      return {"feed_photo_icon32", "feed_photo_icon16"};
    case 2:
      return {"feed_blog_icon32", "feed_blog_icon16"};
    case 3:
      return {"feed_status_icon32", "feed_status_icon16"};
    case 4:
      return {"feed_share_icon32", "feed_share_icon16"};
    default:
      return {nullptr, nullptr};
  }
}

// The width is set before the refresh, so that the content is built for 430 pixels. That fits the
// 480 left to the list in a window 500 wide with a margin of 10 on either side.
std::unique_ptr<FeedCtrlBase> MakePlainCtrl(const Feed& copy, FeedSession* session) {
  auto ctrl = std::make_unique<FeedCtrlForWindow>(copy, session);
  ctrl->content().SetLayoutWidth(kPlainLayoutWidth);
  ctrl->content().SetAutoRelayout(false);
  ctrl->RefreshContent(1);
  return ctrl;
}

}  // namespace

// Render is called for the fields it fills in the copy; its text and its result are dropped, and
// the caller's story stays as it was.
Feed FeedStoryWindow::RenderedCopy(const Feed& story) {
  Feed copy = story;
  std::string unused;
  (void)copy.Render(unused, "");
  return copy;
}

FeedStoryWindow::FeedStoryWindow(const Feed& story, FeedSession* session)
    : FeedStoryWindow(
          story, session, [session](const Feed& copy) { return MakePlainCtrl(copy, session); },
          500) {}

// Setup uses both story_ctrl_ and reply_panel_ without a check, so both must exist before it is
// called. A null session leaves out the realtime watch and its signal.
FeedStoryWindow::FeedStoryWindow(
    const Feed& story, FeedSession* session,
    const std::function<std::unique_ptr<FeedCtrlBase>(const Feed&)>& make_ctrl, int width)
    : width_(width), session_(session), biz_(story.biz) {
  FeedRealtimeUpdate* realtime = session_ != nullptr ? session_->GetRealtimeUpdate() : nullptr;
  if (realtime != nullptr) {
    realtime->Watch(story);
  }
  story_ctrl_ = make_ctrl(RenderedCopy(story));
  stat_name = QStringLiteral("100176");
  max_box.hide();
  // The list first: the comment box answers for the story control before its comment list is
  // made.
  reply_panel_ = std::make_unique<FeedReplyEditPanel>(this);
  if (FeedViewsClient* views = GetFeedViewsClient(session_)) {
    reply_panel_->SetClient(views);  // before the story control adds its choices to the box
  }
  Setup();

  ui::Pos(drag_strip_).HSizePos(0, 0).TopPos(0, 20);
  drag_strip_.lower();

  if (AsyncHeadCtrl* head = reply_panel_->head()) {
    skin::ApplySkin<QWidget>(head, "feed_reply_panel_head");
  }
  skin::ApplySkin<QWidget>(&reply_panel_->edit(), "feed_reply_edit");
  skin::ApplySkin<ctrls::Button>(&reply_panel_->button(), "reply_button");
  ui::Pos(*reply_panel_).HSizePos(0, 0).BottomPosZ(10, reply_panel_->GetStdSize().height());
  reply_panel_->WhenSend = [this](int64_t uid, const std::string& prefix, const std::string& text) {
    story_ctrl_->SendReply(uid, QString::fromStdString(prefix), QString::fromStdString(text));
  };
  if (realtime != nullptr) {
    realtime->SignalNewComments.connect(this, &FeedStoryWindow::OnNewComments);
  }

  jwbase::StatToolWithTimeEx& stats = jwbase::GetStatTool();
  stats.SetParam("openfeedwindow", 1);
  stats.SetParam("openfeedwindowtype", story_ctrl_->feed().stype);
  stats.Report();
}

// The order is spelled out because the members' own order is the wrong one: story_ctrl_ is
// declared before reply_panel_, so left to themselves the box would be destroyed first, while the
// story control still refers to it.
FeedStoryWindow::~FeedStoryWindow() {
  ui::KillAllTimeCallbacks(this);
  if (FeedRealtimeUpdate* realtime =
          session_ != nullptr ? session_->GetRealtimeUpdate() : nullptr) {
    realtime->SignalNewComments.disconnect(this);
    realtime->Unwatch(biz_);
  }
  // The list holds a plain pointer to the control that story_ctrl_ owns, so it has to let go
  // before the reset.
  story_list_.RemoveAll(false);
  // The story's comment list goes before the box that answers for it.
  story_ctrl_.reset();
  reply_panel_.reset();
}

void FeedStoryWindow::Setup() {
  const WindowIcons icons = IconsOf(story_ctrl_->feed().GetViewKind());
  const appdata::ImageList& images = appdata::FeedImgs();
  const QImage large = icons.large != nullptr ? images.Get(icons.large)
                                              : appdata::ApplicationRes().Get("chat_icon32");
  const QImage small = icons.small != nullptr ? images.Get(icons.small)
                                              : appdata::ApplicationRes().Get("chat_icon16");
  QString title = story_ctrl_->GetTitleText();
  QIcon icon(QPixmap::fromImage(large));
  icon.addPixmap(QPixmap::fromImage(small));
  setWindowIcon(icon);
  title_icon_.SetImage(small);
  ui::Pos(title_icon_).LeftPos(8, 16).TopPos(6, 16);
  min_box.show();

  ui::Pos(story_list_).HSizePos(10, 10).VSizePos(30, 120);
  story_list_.InsertItem(story_ctrl_.get());
  story_ctrl_->CreateInfoPanel();
  if (FeedInfoPanel* bar = story_ctrl_->info_panel()) {
    bar->RemoveCommentButton();  // the window has its own comment box
    bar->Refresh();
  }
  story_ctrl_->CreateHeadCtrl(42, false);
  story_ctrl_->SetReplyPanel(reply_panel_.get());
  story_ctrl_->ShowReplyList(true);
  // Connected only now, so that adding the panels above does not run FitToContent through this
  // callback for a half-built window.
  story_list_.WhenSizeChange = [this] { OnContentSizeChanged(&story_list_); };

  title = title.trimmed();
  // A title of 40 units stays whole; one of 41 is cut to 40 and becomes 43 long with the dots.
  if (title.size() > kTitleLength) {
    title = title.left(kTitleLength) + QStringLiteral("...");
  }
  ctrls::SetCaptionTitle(title_text_, title);
  ui::Pos(title_text_).HSizePos(30, 60).TopPos(6, 16);
  setWindowTitle(title);
  setMinimumSize(500, 170);
  skin::SetSkin<ctrls::AnimateNcWindow>(this, "feed_window");
  max_box.hide();
}

// Only a hidden window is placed. One that is already visible keeps its geometry, and `saved` is
// ignored for it.
void FeedStoryWindow::ShowAt(const std::optional<QRect>& saved) {
  if (isVisible()) {
    if (isMinimized()) {
      showNormal();
    }
    raise();
    activateWindow();
    return;
  }
  // Cascade adds its offset to the current position, so the window starts from the origin;
  // otherwise a hidden window shown again would drift on from where it last stood.
  setGeometry(0, 0, 400, 400);
  if (!saved) {
    Cascade();
  } else {
    // Only the corner of the saved rectangle counts. The size comes from the story as it is now,
    // so a story that has grown may no longer fit the work area there and is cascaded instead.
    const QRect place(saved->topLeft(), QSize(width_, story_ctrl_->height() + 35));
    if (WorkAreaOf(*this).contains(place)) {
      setGeometry(place);
    } else {
      Cascade();
    }
  }
  // Keeps the x chosen above and works out top, width and height anew.
  FitToContent();
  ctrls::KeepAboveOwner(*this, nullptr);
  show();
  // The focus moves half a second after the window is shown. The destructor kills the callback, so
  // it cannot run on a window that is gone.
  ui::SetTimeCallback(
      this, kFocusDelayMs, [this] { story_ctrl_->FocusReplyEdit(); }, kFocusTimer);
  raise();
  activateWindow();
}

// Places this window at the shared offset, then prepares the offset for the next one, 30 further
// right and down.
void FeedStoryWindow::Cascade() {
  QPoint& offsets = CascadeOffsets();
  const QRect area = WorkAreaOf(*this);
  const QRect place(QPoint(x() + offsets.x(), y() + offsets.y()),
                    QSize(500, story_ctrl_->height() + 35));
  setGeometry(place);
  offsets += QPoint(kCascadeStep, kCascadeStep);
  const QRect next = place.translated(kCascadeStep, kCascadeStep);
  // The next window must stay in the upper two thirds of the work area. With an area from 0 to 900
  // the limit is 600: for a window 435 high at top 120 the next would end at 585 and the offset
  // stands, but at top 150 it would end at 615 and the offset returns to zero.
  if (next.left() < area.left() || next.top() < area.top() || next.right() > area.right() ||
      next.bottom() + 1 > 2 * (area.bottom() + 1) / 3) {
    offsets = QPoint();
  }
}

// Does nothing while the list is empty or the story has no height yet, so an early size report
// cannot collapse the window.
void FeedStoryWindow::FitToContent() {
  if (story_list_.GetCount() == 0 || story_ctrl_->height() <= 0) {
    return;
  }
  const QRect area = WorkAreaOf(*this);
  int h = story_ctrl_->GetStdSize().height() + reply_panel_->GetStdSize().height() + 45;
  const int work_height = area.height();
  // Content taller than the work area: the window takes the full height, the list gets a fixed
  // height that leaves 180 for the rest, and it is scrolled to its end, where the comment box
  // follows.
  if (work_height < h) {
    ui::Pos(story_list_).HSizePos(10, 10).TopPos(30, work_height - 180);
    story_list_.ScrollTo(story_list_.scroll_bar().maximum());
    h = work_height;
  } else {
    ui::Pos(story_list_).HSizePos(10, 10).VSizePos(30, 120);
  }
  // Centres with rounding: in a work area 1000 high starting at 0, a height of 445 gives 277.5 +
  // 0.5, so the top is 278. At full height the result is the top of the area.
  const int top = static_cast<int>((work_height - h) * 0.5 + area.top() + 0.5);
  setGeometry(x(), top, width_, h);
}

void FeedStoryWindow::OnContentSizeChanged(QWidget* content) {
  (void)content->sizeHint();
  FitToContent();
}

// Without a comment list the request is dropped, and the box keeps the addressee it had.
void FeedStoryWindow::AddressReplyTo(int64_t uid, const std::string& name) {
  if (story_ctrl_->reply_list() != nullptr) {
    reply_panel_->edit().SetReplyTo(uid, name);
  }
}

// The signal is shared by the session's story windows, so each one picks out its own story by biz.
// The time is not used.
void FeedStoryWindow::OnNewComments(const std::string& biz, int /*time*/) {
  if (biz == biz_) {
    if (FeedReplyList* list = story_ctrl_->reply_list()) {
      list->LoadNewerComments();
    }
  }
}

// Starting again resets the count, so a new batch of comments earns a new alert even after an
// earlier one ran out.
void FeedStoryWindow::Flash(bool on) {
  if (on) {
    flash_count_ = 0;
    ui::SetTimeCallback(
        this, 1, [this] { FlashTick(); }, kFlashTimer);
  } else {
    ui::KillTimeCallback(this, kFlashTimer);
  }
}

// With kFlashTicks at 1, a tick that finds the count at 0 alerts and raises it to 1; a tick that
// finds 1 stops the timer.
void FeedStoryWindow::FlashTick() {
  if (flash_count_ >= kFlashTicks) {
    Flash(false);
    return;
  }
  QApplication::alert(this);
  ++flash_count_;
}

// With WhenClose set, the owner decides what happens to the window; without it the window is
// merely hidden and can be shown again by ShowAt.
void FeedStoryWindow::Close() {
  if (WhenClose) {
    WhenClose();
  } else {
    hide();
  }
}

void FeedStoryWindow::keyPressEvent(QKeyEvent* event) {
  if (CloseOnClosingKey(*this, *event, kNoPromptKey, [this] { Close(); })) {
    event->accept();
    return;
  }
  TimeAccumulateUserEvent<ctrls::AnimateNcWindow>::keyPressEvent(event);
}

// Ignoring the event keeps Qt from closing the window by itself, so the owner hears of it through
// WhenClose while the geometry can still be read.
void FeedStoryWindow::closeEvent(QCloseEvent* event) {
  // The system's close goes the way of the frame's close box.
  event->ignore();
  Close();
}

}  // namespace jwtalk
