/*
 * Runs the dialogs that share a story's link with a comment. FeedShareWindows holds one dialog per
 * story key and hooks its WhenClose, through which the dialog asks to be released. A comment from
 * the edit panel goes to Share, which sends the request from a pool thread; OnShared gets the
 * answer back in the application's own loop, raises the share count and asks for the close.
 * Dialogs opened without a given place share one running cascade position.
 */
#include "feed/feed_share_window.h"

#include "appdata/image_lists.h"
#include "appdata/translation_catalogue.h"
#include "base/application_mailbox.h"
#include "base/thread_pool.h"
#include "contacts/contacts_client.h"
#include "ctrls/caption_title.h"
#include "ctrls/window_placement.h"
#include "feed/feed_views_client.h"
#include "feed/story_window_parts.h"
#include "feed/work_area.h"
#include "skin/bind/skin_items.h"
#include "social/feed_session.h"
#include "social/qtf_escape.h"
#include "storage/jid_convert.h"
#include "ui/ctrl_pos.h"
#include "ui/utf16.h"

#include <QKeyEvent>
#include <QPointer>

#include <algorithm>

namespace jwtalk {
namespace {

constexpr char kNoPromptKey[] = "main.sharewnd-notify";

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

// The dialogs stand one after another from the middle of the work area.
struct ShareCascade {
  bool started = false;
  int x = 0;
  int y = 0;
};
ShareCascade& Offsets() {
  static ShareCascade offsets;
  return offsets;
}

// QRect::right() is one less than the edge, hence the + 1: a right of 1919 and a width of 470 give
// 960 - 235 = 725.
QPoint CentreOf(const QRect& area, int width, int height) {
  return {(area.right() + 1) / 2 - width / 2, (area.bottom() + 1) / 2 - height / 2};
}

}  // namespace

// Builds the quote as QTF, where "[" opens a formatted run, "]" closes it and "&" ends a
// paragraph. The translated heads carry the opening bracket, so a translation that loses it breaks
// the pairing with the "]" added by `line`. Story texts are escaped so that brackets in them are
// not read as markup. A kind not listed gives an empty quote.
std::string MakeShareQuoteQtf(const Feed& story) {
  const QtfEscape qtf;
  const std::string title = qtf.Escape(story.title);
  const auto line = [](const char* head, const std::string& text) {
    return appdata::Translate(head) + text + "]";
  };
  const auto with_grey = [&](const std::string& second) {
    return "[a20+75 " + title + "]&[@(128)+75 " + second + "]";
  };
  switch (story.stype) {
    case 101:
      return line("[a20+75 Friends Name ", title);
    case 102:
      return "[a20+75 " + title + "]&" + line("[@(128)+75 from:", qtf.Escape(story.actorname));
    case 103:
    case 104:
      return line("[a20+75 Album that belongs:", title) + "&" +
             line("[@(128)+75 from:", qtf.Escape(story.actorname));
    case 106:
      return line("[a20+75 Theme:", title);
    case 107:
    case 110:
      return with_grey(qtf.Escape(story.link));
    case 111:
      return line("[a20+75 Music name ", title) + "&[@(128)+75 " + qtf.Escape(story.singer) + "]";
    case 601:
      return "[a20+75 " + title + "]&" + line("[@(128)+75 from:", qtf.Escape(story.ownername));
    case 701:
    case 702:
    case 703:
    case 704:
    case 709:
      return line("[a20+75 Album that belongs:", title) + "&" +
             line("[@(128)+75 from:", qtf.Escape(story.ownername));
    default:
      return {};
  }
}

FeedShareWindow::FeedShareWindow(const Feed& story, FeedSession* session)
    : story_(story), session_(session) {
  // FeedShareWindows keeps a pointer to the dialog and deletes it; a dialog that deleted itself on
  // closing would leave that pointer dangling.
  setAttribute(Qt::WA_DeleteOnClose, false);
  quote_.SetQtf(MakeShareQuoteQtf(story_));
  if (FeedViewsClient* views = GetFeedViewsClient(session_)) {
    panel_.SetClient(views);
  }

  ctrls::SetCaptionTitle(title_text_, Tr("Share"));
  ui::Pos(title_text_).LeftPos(32, 60).TopPos(6, 15);

  content_label_.setText(Tr("Share content"));
  QFont bold = content_label_.font();
  bold.setBold(true);
  content_label_.setFont(bold);
  ui::Pos(content_label_).LeftPos(32, 100).TopPos(42, 15);

  ui::Pos(quote_).LeftPos(50, 400).TopPos(64, quote_.GetStdSize().height());
  ui::Pos(panel_).HSizePos(10, 10).BottomPos(10, panel_.GetStdSize().height() + 2);
  width_ = quote_.GetStdSize().width() + 70;
  // The 85 is the 64 above the quote, the 10 below the panel, the 2 added to the panel's height
  // and a gap of 9 between the two. The sizes are read after SetQtf because the quote's height
  // depends on its content.
  height_ = quote_.GetStdSize().height() + panel_.GetStdSize().height() + 85;
  resize(width_, height_);

  setWindowTitle(Tr("Share"));
  max_box.hide();
  const appdata::ImageList& images = appdata::FeedImgs();
  setWindowIcon(QIcon(QPixmap::fromImage(images.Get("feed_share_icon32"))));
  title_icon_.SetImage(images.Get("feed_share_icon16"));
  ui::Pos(title_icon_).LeftPos(8, 16).TopPos(6, 16);

  skin::SetSkin<ctrls::AnimateNcWindow>(this, "share_window");
  skin::ApplySkin<ctrls::Button>(&panel_.button(), "reply_button");
  skin::ApplySkin<QWidget>(&panel_.edit(), "feed_reply_edit");
  max_box.hide();

  panel_.WhenText = [this](const std::string& text) { Share(text); };
  panel_.button().setText(Tr("Share"));
  stat_name = QStringLiteral("100181");
}

FeedShareWindow::~FeedShareWindow() { ui::KillAllTimeCallbacks(this); }

void FeedShareWindow::Present() {
  if (!isVisible()) {
    ctrls::KeepAboveOwner(*this, nullptr);
    show();
  }
  raise();
  activateWindow();
  panel_.edit().setFocus(Qt::OtherFocusReason);
}

// The one-pixel rectangle at (-1, -1) stands for "no place given" and starts the cascade. Any
// other rectangle, or a dialog already on screen, leaves the position as it is.
void FeedShareWindow::ShowAt(const QRect& rect) {
  if (!isVisible() && rect == QRect(QPoint(-1, -1), QPoint(-1, -1))) {
    Cascade();
  }
  Present();
}

// The shared offsets hold the place of the next dialog, not of the last one. The first opens in
// the centre and each later one a step further right and down. The next place is tested with this
// dialog's size, and when it would leave the work area the offsets go back to the centre.
void FeedShareWindow::Cascade() {
  const QRect area = WorkAreaOf(*this);
  ShareCascade& offsets = Offsets();
  if (!offsets.started) {
    offsets.started = true;
    const QPoint centre = CentreOf(area, width_, height_);
    offsets.x = centre.x();
    offsets.y = centre.y();
  }
  const QRect placed(offsets.x, offsets.y, width_, height_);
  setGeometry(placed);
  offsets.x += kCascadeStep;
  offsets.y += kCascadeStep;
  if (!area.contains(placed.translated(kCascadeStep, kCascadeStep))) {
    const QPoint centre = CentreOf(area, width_, height_);
    offsets.x = centre.x();
    offsets.y = centre.y();
  }
}

void FeedShareWindow::Share(const std::string& comment) {
  FeedViewsClient* views = GetFeedViewsClient(session_);
  if (sharing_ || views == nullptr) {
    return;
  }
  // The limit counts UTF-16 units, so the text is cut in that form and not by its UTF-8 bytes.
  const std::string cut = ui::WideToUtf8(ui::Utf16Left(ui::Utf8ToWide(comment), kMaxCommentLength));
  const int64_t user = JidTextToUid(views->GetContactsClient().GetOwnJid());
  const LinkShareRequest request{std::to_string(user < 0 ? -user : user),
                                 views->GetAccessToken().Reveal(), story_.link, cut};
  QPointer<FeedShareWindow> self(this);
  // The request blocks until the service answers: it runs on the pool, and its answer is
  // dropped when the dialog went meanwhile.
  sharing_ = views->GetThreadPool().Post([self, request] {
    const bool accepted = ShareFeedLink(request);
    // The guarded pointer is tested inside the posted call, not on the pool thread: there the
    // dialog could be deleted between the test and the use, and OnShared touches widgets.
    jwbase::PostToApplication([self, accepted] {
      if (self) {
        self->OnShared(accepted);
      }
    });
  });
  panel_.button().setEnabled(!sharing_);
}

void FeedShareWindow::OnShared(bool accepted) {
  sharing_ = false;
  panel_.button().setEnabled(true);
  // The dialog stays open after a failure, and as sharing_ is already cleared, another try is
  // accepted.
  if (!accepted) {
    ctrls::ShowPromptOKText(this, Tr("Sharing failed, please try again later."));
    return;
  }
  // A negative count is treated as none: -1 becomes 1, while 4 becomes 5.
  story_.sharecount = std::max(story_.sharecount, 0) + 1;
  if (session_ != nullptr) {
    session_->SetShareCount(story_.biz, story_.sharecount);
  }
  // The dialog's owner releases it from its close callback.
  jwbase::PostToApplication([self = QPointer<FeedShareWindow>(this)] {
    if (self && self->WhenClose) {
      self->WhenClose();
    }
  });
}

void FeedShareWindow::keyPressEvent(QKeyEvent* event) {
  if (CloseOnClosingKey(*this, *event, kNoPromptKey, [this] {
        if (WhenClose) WhenClose();
      })) {
    event->accept();
    return;
  }
  TimeAccumulateUserEvent<ctrls::AnimateNcWindow>::keyPressEvent(event);
}

FeedShareWindows::~FeedShareWindows() {
  for (auto& [biz, window] : windows_) {
    delete window;
  }
}

FeedShareWindow* FeedShareWindows::GetShareWindow(const Feed& story, FeedSession* session) {
  // operator[] adds a null pointer for a new key, which the test below takes as "no dialog yet". A
  // second request for the same story gets the dialog that is already there.
  FeedShareWindow*& window = windows_[story.biz];
  if (window == nullptr) {
    window = new FeedShareWindow(story, session);
    window->WhenClose = [this, biz = story.biz] { CloseShareWindow(biz); };
  }
  return window;
}

FeedShareWindow* FeedShareWindows::Find(const std::string& biz) const {
  const auto found = windows_.find(biz);
  return found != windows_.end() ? found->second : nullptr;
}

// `biz` is taken by value because the caller's string is the one captured in WhenClose, which goes
// away when WhenClose is cleared below. The entry is erased before the dialog is gone, so a new
// request for the story meanwhile makes a fresh dialog.
void FeedShareWindows::CloseShareWindow(std::string biz) {
  const auto found = windows_.find(biz);
  if (found == windows_.end()) {
    return;
  }
  FeedShareWindow* window = found->second;
  windows_.erase(found);
  window->WhenClose = nullptr;
  window->hide();
  // Deleted later rather than here, since the call can come from the dialog's own key handler,
  // which still has to return into it.
  window->deleteLater();
}

}  // namespace jwtalk
