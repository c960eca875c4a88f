/*
 * Fetches a shared note and shows it in a browser inside the story item. The text comes from the
 * REST call or, when that fails, from the note table, and is written to a page file the browser
 * opens. The finished document is asked for its body size, and only that answer makes the box
 * visible and lays the item out. state_ picks which of the loading text, reload link and browser
 * box is up; requesting_ spans both lookups, so they never overlap.
 */
#include "photo/blog_feed_ctrl.h"

#include "appdata/translation_catalogue.h"
#include "base/application_mailbox.h"
#include "base/async_ptr_callback.h"
#include "base/jwapi/rest_client.h"
#include "base/service_settings.h"
#include "base/thread_pool.h"
#include "config/stat_timing.h"
#include "contacts/contacts_client.h"
#include "ctrls/async_head.h"
#include "ctrls/ctrl_stack.h"
#include "feed/feed_info_panel.h"
#include "feed/feed_reply_list.h"
#include "feed/feed_views_client.h"
#include "feed/table_ctrl.h"
#include "feed/work_area.h"
#include "net/logging.h"
#include "skin/data_loader.h"
#include "social/graph_note.h"
#include "ui/ctrl_pos.h"

#include <QFontMetrics>
#include <QPointer>

#include <algorithm>

namespace jwtalk {
namespace {

constexpr char kStatKey[] = "stat-m.blog";
constexpr int kTop = 11;
constexpr int kGap = 4;
constexpr int kContentGap = 6;
constexpr int kListGap = 2;
constexpr int kLayoutWidth = 520;

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

// Measured with the label's own font, so a longer translation still fits; the 4 pixels are slack.
int TextWidth(const QLabel& label) {
  return QFontMetrics(label.font()).horizontalAdvance(label.text()) + 4;
}

}  // namespace

// The handlers are set before the closing RequestNote, which already changes the view. Virtual
// calls made from here resolve in this class, not in a derived one.
BlogFeedCtrlBase::BlogFeedCtrlBase(const Feed& feed, FeedSession* session, QWidget* parent)
    : FeedCtrlForWindow(feed, session, parent), browser_(std::make_unique<ctrls::BrowserCtrl>()) {
  const int work_height = WorkAreaOf(*this).height();
  // The fraction is cut off; a work area 1000 high gives 450.
  max_browser_height_ = static_cast<int>(work_height * 0.45);
  browser_->setParent(&box_);
  ui::Pos(*browser_).HSizePos(1, 1).VSizePos(1, 1);
  browser_->WhenBodySize = [this](int width, int height) { OnBodySize(width, height); };
  browser_->WhenDocumentComplete = [this](const std::string& url) { OnDocumentComplete(url); };
  browser_->WhenNewWindow = [this](const std::string& url, uint32_t flags) {
    OnNewWindow(url, flags);
  };
  browser_->WhenNavigateComplete = [this](const std::string& url) {
    // The note's script or a link may not take the view to another page or file.
    if (page_ && url != page_->Url() && url != "about:blank") {
      browser_->Navigate(page_->Url());
    }
  };
  browser_->SetBrowserFlags(1);
  browser_->SetPageFlags(1);
  browser_->setFocusPolicy(Qt::NoFocus);
  box_.hide();
  loading_.setText(Tr("Loading..."));
  loading_.resize(TextWidth(loading_), 20);
  loading_.hide();
  failure_.setText(
      Tr("Failed to load, make sure the original notes is deleted or hidden, click reload"));
  failure_.SetStyle(&jwbase::GetDataLoader().GetOnce<skin::TextStyle>("feed_reply_link"));
  failure_.resize(TextWidth(failure_), 20);
  failure_.hide();
  failure_.WhenClick = [this] { RequestNote(); };
  jwbase::StatTiming().MarkMulti(kStatKey, this);
  // The note is asked for at once: nothing else would ever ask.
  RequestNote();
}

// The browser goes first, so it no longer has the page open when the page object is dropped.
BlogFeedCtrlBase::~BlogFeedCtrlBase() {
  browser_.reset();
  page_.reset();  // the note goes with its item
}

// A blogid of 0 means the feed names no separate note, and its own id is used.
int64_t BlogFeedCtrlBase::NoteId() const { return feed_.blogid != 0 ? feed_.blogid : feed_.id; }

void BlogFeedCtrlBase::RequestNote() {
  if (requesting_) {
    return;
  }
  net::LogLine(net::LogSeverity::kInfo) << "start request blog content";
  // The loading text comes up before the client is looked for. Without a client it stays, but
  // requesting_ is still false, so a later call can try again.
  state_ = kLoading;
  UpdateView();
  FeedViewsClient* views = client();
  std::shared_ptr<jwapi::RestClient> rest = views != nullptr ? views->GetRestClient() : nullptr;
  if (rest == nullptr) {
    return;
  }
  requesting_ = true;
  // The item may be deleted while the request runs; the guarded pointer is then null and the reply
  // is dropped.
  const QPointer<BlogFeedCtrlBase> self(this);
  (void)views->GetThreadPool().Post(jwbase::CreateAsyncPtrCallback<jwapi::BlogStruct>(
      [self](int32_t result, jwapi::BlogStruct blog) {
        if (self) self->OnNoteLoaded(result, blog);
      },
      std::move(rest), &jwapi::RestClient::GetBlog, NoteId(), int64_t{feed_.ownerid}));
}

void BlogFeedCtrlBase::OnNoteLoaded(int result, const jwapi::BlogStruct& blog) {
  // Both codes must be 0: result is the call's own, blog.error comes with the reply.
  if (result == 0 && blog.error == 0) {
    requesting_ = false;
    ShowPage(blog.content);
    return;
  }
  net::LogLine(net::LogSeverity::kInfo)
      << "request blog content failed, err " << result << "  " << blog.error;
  // The note table has it too; asked off the UI thread.
  FeedViewsClient* views = client();
  if (views == nullptr) {
    requesting_ = false;
    ShowPage({});
    return;
  }
  const QPointer<BlogFeedCtrlBase> self(this);
  // The id is copied because the pool task must not read the item; self is tested only in the
  // function posted back to the application.
  const int64_t id = NoteId();
  jwbase::PrepareApplicationMailbox();
  (void)views->GetThreadPool().Post([self, id] {
    kerv::NoteRecord note;
    kerv::RequestNote(note, id);
    jwbase::PostToApplication([self, html = note.content_html] {
      if (self) self->OnFqlNote(html);
    });
  });
}

void BlogFeedCtrlBase::OnFqlNote(const std::string& html) {
  requesting_ = false;
  ShowPage(html);
}

// The new page is written before the old one is given up, so a failed write leaves page_ as it
// was. A failed write is also what brings up the reload link; empty text still makes a page.
void BlogFeedCtrlBase::ShowPage(const std::string& html) {
  std::optional<NotePageFile> page =
      NotePageFile::Write(BuildNotePage(html, jwbase::GetServiceSettings().resource_host));
  if (!page) {
    state_ = kFailed;
    UpdateView();
    return;
  }
  // page_ is replaced before Navigate because the navigation handler compares addresses with
  // page_->Url() and would otherwise send the view back to the old page.
  page_ = std::move(page);
  browser_->Navigate(page_->Url());
  state_ = kShown;
  // The view is laid out again once the page has told its height.
}

void BlogFeedCtrlBase::UpdateView() {
  content().SetLayoutWidth(kLayoutWidth);
  content().SetAutoRelayout(true);
  // Visibility is set before the relayout, since LayoutParts skips whatever is hidden.
  loading_.setVisible(state_ == kLoading);
  failure_.setVisible(state_ == kFailed);
  box_.setVisible(state_ == kShown);
  RefreshContent(0);
  DoRelayout();
}

void BlogFeedCtrlBase::OnBodySize(int /*width*/, int height) {
  browser_->Refresh();
  // With a limit of 450, a body of 10 gives 50 and is raised to 60, 300 gives 340, and 900 gives
  // 940 and is cut to 450. The inner max keeps the upper bound from falling under the lower one on
  // a very low work area, which std::clamp does not allow.
  browser_height_ = std::clamp(height + kBodyMargin, kLeastBrowserHeight,
                               std::max(kLeastBrowserHeight, max_browser_height_));
  if (state_ == kShown) {
    UpdateView();
    DoRelayout();
  }
}

void BlogFeedCtrlBase::OnDocumentComplete(const std::string& /*url*/) {
  // The body size can be asked for only now that the document is there; the answer arrives in
  // OnBodySize.
  browser_->RequestBodyInfo();
  jwbase::StatTiming().MarkMulti(kStatKey, this);
}

void BlogFeedCtrlBase::OnNewWindow(const std::string& url, uint32_t flags) {
  if ((flags & 0x2) == 0) {
    return;  // a window the note's script opened by itself
  }
  if (FeedViewsClient* views = client()) {
    views->GetContactsClient().OpenWebPage(url);
  }
}

void BlogFeedCtrlBase::OnReplyLink(const std::string& link) {
  // This link is handled here and switches straight to the browser box; other links go to the base
  // class.
  if (link.find("continueread") != std::string::npos) {
    state_ = kShown;
    UpdateView();
    return;
  }
  FeedCtrlForWindow::OnReplyLink(link);
}

int BlogFeedCtrlBase::LayoutParts() {
  const QWidget* picture = head();
  const int head_left = picture != nullptr ? picture->geometry().left() : 0;
  const int head_right = picture != nullptr ? picture->geometry().right() + 1 : 0;
  // QRect's bottom() and right() are the last pixel inside, so 1 is added to get the edge.
  const int head_bottom = picture != nullptr ? picture->geometry().bottom() + 1 : 0;
  TableCtrl& table = content();
  ui::Pos(table).HSizePos(head_right + 10, 18);
  FeedInfoPanel* info = info_panel();
  if (info != nullptr) {
    ui::Pos(*info).HSizePos(table.x() + 8, 26);
  }
  FeedReplyList* list = reply_list();
  if (list != nullptr) {
    ui::Pos(*list).HSizePos(18, head_left);
  }
  ui::Pos(loading_).HCenterPos(loading_.width(), 0);
  ui::Pos(failure_).HCenterPos(failure_.width(), 0);
  ui::Pos(box_).HSizePos(26, 26);
  const int content_height = table.GetStdSize().height();
  const int content_bottom = kTop + content_height;
  // The next row starts 6 below the lower of picture and text. With the picture ending at 61 and a
  // text 30 high ending at 41, the gap is 26 and the row starts at 67.
  const int gap =
      content_bottom > head_bottom ? kContentGap : head_bottom - content_bottom + kContentGap;
  // isHidden tells what was hidden on purpose; isVisible would also be false for every part while
  // the window itself is not shown yet.
  QWidget* loading = loading_.isHidden() ? nullptr : &loading_;
  QWidget* failure = failure_.isHidden() ? nullptr : &failure_;
  QWidget* box = box_.isHidden() ? nullptr : &box_;
  const int list_height = list != nullptr ? list->sizeHint().height() : 0;
  // The numbers alternate between the space before a part and its height, in the order of the
  // parts, and end with the space below the last one.
  return ctrls::StackCtrlsVert(
      {&table, loading, failure, box, info, list},
      {kTop, content_height, gap, loading_.height(), kGap, failure_.height(), kGap, browser_height_,
       kGap, info_height(), kGap, list_height, kListGap},
      {}, {0});
}

}  // namespace jwtalk
