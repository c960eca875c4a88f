/*
 * Loads a note by an FQL request and shows it in a framed browser beside the comment pane.
 * LoadNote starts the request, its WhenDone leads to OnNoteLoaded, and BuildNotePage turns the
 * reply into a page file and navigates to it. state_ decides which of the frame, the loading text
 * and the failure link ShowState leaves visible. The shared-note window at the end does none of
 * this itself: its story item fetches the note.
 */
#include "photo/blog_feed_window.h"

#include "appdata/translation_catalogue.h"
#include "base/service_settings.h"
#include "config/stat_timing.h"
#include "contacts/contacts_client.h"
#include "feed/feed_ctrl_for_window.h"
#include "feed/feed_views_client.h"
#include "feed/table_ctrl.h"
#include "net/logging.h"
#include "photo/blog_feed_ctrl.h"
#include "skin/data_loader.h"
#include "social/graph_note.h"
#include "social/graph_request.h"
#include "ui/ctrl_pos.h"

#include <QFontMetrics>

#include <algorithm>

namespace jwtalk {
namespace {

constexpr char kStatKey[] = "stat-m.blog";
constexpr int kStripWidth = 628;

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

}  // namespace

BlogFeedWindow::BlogFeedWindow(const Feed& story, FeedSession* session)
    : FoldingFeedWindow(
          story, session,
          [session](const Feed& copy) { return MakeWindowItem<FeedCtrlForWindow>(copy, session); },
          kWidth - kPaneWidth, kStripWidth),
      browser_(std::make_unique<ctrls::BrowserCtrl>()),
      note_id_(story.id) {
  ui::Pos(frame_).LeftPos(15, 600).VSizePos(40, 15);
  frame_.lower();
  // The widget lowered last ends up at the bottom, so the strip lies beneath the browser frame.
  background_strip().lower();
  browser_->setParent(&frame_);
  browser_->WhenDocumentComplete = [this](const std::string& url) { OnDocumentComplete(url); };
  browser_->WhenNavigateComplete = [this](const std::string& url) { OnNavigateComplete(url); };
  browser_->WhenNewWindow = [this](const std::string& url, uint32_t flags) {
    OnNewWindow(url, flags);
  };
  browser_->SetBrowserFlags(1);  // no border
  browser_->SetPageFlags(1);     // no sideways scrolling
  browser_->setFocusPolicy(Qt::NoFocus);
  ui::Pos(*browser_).HSizePos(15, 15).VSizePos(15, 15);

  loading_.setText(Tr("Loading..."));
  loading_.hide();
  // The loading text and the failure link share one place, which works because ShowState never
  // shows both.
  ui::Pos(loading_).LeftPos(100, 80).TopPos(100, 24);
  failure_.setText(
      Tr("Loading failed, make sure the original notes is not deleted or hidden, click to reload"));
  failure_.SetStyle(&jwbase::GetDataLoader().GetOnce<skin::TextStyle>("feed_reply_link"));
  failure_.hide();
  // 330 wide, or the text's width where a translation is longer.
  ui::Pos(failure_)
      .LeftPos(100,
               std::max(330, QFontMetrics(failure_.font()).horizontalAdvance(failure_.text()) + 4))
      .TopPos(100, 24);
  failure_.WhenClick = [this] { LoadNote(); };
  request_.WhenDone = [this] { OnNoteLoaded(); };

  jwbase::StatTiming().MarkMulti(kStatKey, this);
  frame_.hide();
  // The request's WhenDone and the browser's handlers are in place by now, so the reply finds them
  // set.
  LoadNote();
  OpenPane();
}

// The request is cancelled and its handler cleared first, so no reply reaches a half-destroyed
// window. The browser then goes before the page it shows.
BlogFeedWindow::~BlogFeedWindow() {
  request_.Cancel();
  request_.WhenDone = nullptr;
  browser_.reset();
  page_.reset();  // the note goes with its window
}

void BlogFeedWindow::FitToContent() {
  setGeometry(x(), y(), pane_shown() ? kWidth : kWidth - kPaneWidth, kHeight);
}

void BlogFeedWindow::LoadNote() {
  // A second click on the failure link during a request changes nothing.
  if (request_.IsRunning()) {
    return;
  }
  std::string query = kerv::NoteQuery(note_id_);
  request_.url = kerv::FqlUrlForQuery(query);
  // Restart clears the old response, so an empty one in OnNoteLoaded means that this request
  // brought nothing.
  request_.Restart();
  state_ = kLoading;
  ShowState();
}

void BlogFeedWindow::OnNoteLoaded() {
  // A reply that never came leaves nothing; one without a note gives an empty page.
  if (request_.GetResponse().empty() || !BuildNotePage(request_.GetResponse())) {
    state_ = kFailed;
  }
  ShowState();
}

bool BlogFeedWindow::BuildNotePage(const std::string& reply) {
  kerv::NoteRecord note;
  kerv::ReadNoteReply(reply, note);
  // The free function needs its namespace here, since the member of the same name hides it. When
  // the write fails, the page already on view and state_ stay untouched.
  std::optional<NotePageFile> page = NotePageFile::Write(
      jwtalk::BuildNotePage(note.content_html, jwbase::GetServiceSettings().resource_host));
  if (!page) {
    return false;
  }
  page_ = std::move(page);  // the last page goes
  // OnNavigateComplete measures addresses against page_, so the new page has to be stored before
  // the browser is sent to it.
  browser_->Navigate(page_->Url());
  state_ = kShown;
  return true;
}

void BlogFeedWindow::ShowState() {
  frame_.setVisible(state_ == kShown);
  loading_.setVisible(state_ == kLoading);
  failure_.setVisible(state_ == kFailed);
}

void BlogFeedWindow::OnDocumentComplete(const std::string& /*url*/) {
  jwbase::StatTiming().MarkMulti(kStatKey, this);
}

void BlogFeedWindow::OnNavigateComplete(const std::string& url) {
  // The note's own script or a link may not take the view to another page or file.
  if (page_ && url != page_->Url() && !IsNotePageUrl(url) && url != "about:blank") {
    net::LogLine(net::LogSeverity::kWarning) << "note view kept on its page";
    browser_->Navigate(page_->Url());
  }
}

void BlogFeedWindow::OnNewWindow(const std::string& url, uint32_t flags) {
  if ((flags & kUserInitiated) == 0) {
    return;  // a window the note's script opened by itself
  }
  // Without a client for the session the link is dropped.
  if (FeedViewsClient* views = GetFeedViewsClient(story_ctrl().session())) {
    // Web pages only, through the ticket redirect on the service's own hosts.
    views->GetContactsClient().OpenWebPage(url);
  }
}

// MakeWindowItem builds the item that asks for the note in its own constructor, so the window
// needs no load call.
SharedNoteFeedWindow::SharedNoteFeedWindow(const Feed& story, FeedSession* session)
    : FeedStoryWindow(
          story, session,
          [session](const Feed& copy) { return MakeWindowItem<BlogFeedCtrlBase>(copy, session); },
          kWidth) {}

SharedNoteFeedWindow::~SharedNoteFeedWindow() = default;

}  // namespace jwtalk
