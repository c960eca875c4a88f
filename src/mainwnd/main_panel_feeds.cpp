/*
 * Runs the feeds page: a strip of three fixed category tabs and a fourth that comes and goes for
 * one friend's feeds. Selecting a tab leads to OnFeedCategoryChanged, which makes the tab's list
 * on its first showing and tells it what to load. Session signals and the buttons mostly work by
 * changing the selected tab. forward_buddy_ links the fourth tab's opening to its delayed removal,
 * with 0 meaning no friend. SetupFeedCategoryTabs has to insert the fixed tabs before a friend can
 * be forwarded, because tabs are found by index.
 */
#include "mainwnd/main_panel_feeds.h"

#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "ctrls/prompt.h"
#include "feed/feed_list.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/main_wnd_client.h"
#include "mainwnd/scoped_timer.h"
#include "mainwnd/tab_page.h"
#include "net/logging.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"
#include "social/feed_session.h"
#include "ui/qtf.h"
#include "ui/utf16.h"

#include <QEvent>
#include <QFont>
#include <QTimer>

#include <set>

namespace jwtalk {

namespace {

// The strip's tab row, which a collapsed strip hides above the page.
constexpr int kStripRowHeight = 31;
constexpr size_t kForwardLabelUnits = 5;

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

void Log(const char* line) { net::LogLine(net::LogSeverity::kInfo) << line; }

// The empty-list images of a category by language: EN-US, ZH-CN, ZH-TW.
const char* const kEmptyImages[4][3] = {
    {"all_empty_en", "all_empty", "all_empty_tw"},
    {"pic_empty_en", "pic_empty", "pic_empty_tw"},
    {"share_empty_en", "share_empty", "share_empty_tw"},
    {"fordward_empty_en", "fordward_empty", "fordward_empty_tw"},
};

// The set is static so that the returned reference outlives the call.
const std::set<int64_t>& PhotoKinds() {
  static const std::set<int64_t> kinds{7};
  return kinds;
}

const std::set<int64_t>& ShareKinds() {
  static const std::set<int64_t> kinds{1};
  return kinds;
}

// Trimmed at both ends, cut to five UTF-16 units (never inside a surrogate pair), trimmed again.
QString ForwardLabel(const std::string& name) {
  const QString trimmed = QString::fromStdString(name).trimmed();
  // "Alexander" becomes "Alexa". "Anna Lee" is cut to "Anna " with its blank, which is why the
  // result is trimmed a second time.
  const std::u16string cut = ui::Utf16Left(trimmed.toStdU16String(), kForwardLabelUnits);
  return QString::fromStdU16String(cut).trimmed();
}

// The config key that skips the question when true, and the question's text before translation.
// The table is indexed by the kind given to OnClearFeeds, 0 to 2; kind 3 asks nothing and has no
// entry.
struct ClearCommand {
  const char* no_prompt_key;
  const char* question;
};
const ClearCommand kClearCommands[] = {
    {"main.clear-allfeed-noprompt",
     "Whether or not to clear all news feed(news feed will still be save on Facebook)"},
    {"main.clear-focusfeed-noprompt",
     "Whether or not to empty all news feed I participated in(Note: Do not delete news feed)"},
    {"main.clear-reply-noprompt", "Whether or not to empty all new messages and replies remind?"},
};

}  // namespace

MainPanelFeeds::MainPanelFeeds(MainWndClient& client, ctrls::TabsCtrl& main_tabs, QWidget& page)
    : client_(client), main_tabs_(main_tabs), page_(page) {
  tabs_.setParent(&page_);
  // The strip is sized by hand, so eventFilter has to see the page's resizes.
  page_.installEventFilter(this);
  close_.setParent(&page_);
  // An empty rectangle keeps the button out of sight until OnForwardBuddy moves it onto the
  // friend's tab.
  close_.setGeometry(0, 0, 0, 0);
  skin::ApplySkin<ctrls::Button>(&close_, "curtain_button");
  // Built and wired, but placed only by a skin that gives them a place.
  clear_.setParent(&page_);
  clear_.hide();
  extend_.setParent(&page_);
  extend_.hide();
  skin::ApplySkin<ctrls::Button>(&extend_, "extend_selected");
  extend_.WhenAction = [this] { ToggleFeedStrip(); };
  ConnectSession();
}

// The members are destroyed before the QObject base drops its filters. An event sent in between
// would reach eventFilter while it reads members that are already gone, so the filters come off
// first.
MainPanelFeeds::~MainPanelFeeds() {
  page_.removeEventFilter(this);
  for (auto& list : lists_) {
    if (list) list->removeEventFilter(this);
  }
}

void MainPanelFeeds::ConnectSession() {
  FeedSession* session = client_.GetFeedSession();
  // Without a session at this point the three signals stay unconnected.
  if (session == nullptr) {
    return;
  }
  session->SignalForwardToBuddy.connect(this, &MainPanelFeeds::OnForwardBuddy);
  session->SignalTrayOpen.connect(this, &MainPanelFeeds::ShowFeedsTab);
  session->SignalTrayOpenWithNotices.connect(this, &MainPanelFeeds::ShowAllFeeds);
}

void MainPanelFeeds::SetupFeedCategoryTabs(int skip, int initial) {
  for (const char* label : {"All", "Photos", "Share"}) {
    ctrls::TabsBase::Tab* tab = tabs_.InsertTab(tabs_.GetCount());
    tab->setText(Tr(label));
    QFont bold = tab->font();
    bold.setBold(true);
    tab->setFont(bold);
  }
  // Set after the inserts, so a selection made while inserting does not create a list.
  tabs_.WhenSet = [this] { OnFeedCategoryChanged(); };
  // A nonzero `skip` leaves the opening of a category to a later selection. The "All" case calls
  // the handler directly instead of selecting the tab.
  if (skip == 0) {
    if (initial == kPhotoFeeds || initial == kShareFeeds) {
      tabs_.SetActiveTab(initial);
    } else if (initial == kAllFeeds) {
      OnFeedCategoryChanged();
    }
  }
  PlaceStrip(0);
  skin::ApplySkin<ctrls::TabsCtrl>(&tabs_, "feed_category_tabs");
}

int MainPanelFeeds::CurrentCategory() const {
  return tabs_.current() != nullptr ? tabs_.current()->index : -1;
}

// Null for an index outside 0 to 3 and for a category whose list has not been made.
FeedList* MainPanelFeeds::feed_list(int category) const {
  return category >= 0 && category < 4 ? lists_[static_cast<size_t>(category)].get() : nullptr;
}

// Call it only for a tab without a page: filling the slot destroys the list it held. The slot owns
// the list, and the tab just shows it.
FeedList& MainPanelFeeds::CreateFeedList(ctrls::TabsBase::Tab& tab, int category) {
  auto& slot = lists_[static_cast<size_t>(category)];
  slot = std::make_unique<FeedList>(client_.GetFeedSession());
  // The Client lets the list go of the session before the session goes.
  client_.RegisterFeedList(*slot);
  AddTabPage(tabs_, tab, *slot);
  slot->installEventFilter(this);
  return *slot;
}

void MainPanelFeeds::SetEmptyImage(FeedList& list, int category) const {
  // The language picks the column and the category the row: ZH-TW with category 1 gives
  // "pic_empty_tw". Another language leaves the list's image as it is.
  const std::string language = jwbase::AppConfig().GetString("main.Language");
  int column = -1;
  if (language == "EN-US") {
    column = 0;
  } else if (language == "ZH-CN") {
    column = 1;
  } else if (language == "ZH-TW") {
    column = 2;
  }
  if (column >= 0) {
    list.empty_image = jwbase::GetSkinImage(kEmptyImages[category][column]).image;
    list.update();
  }
}

// Reached through WhenSet on a tab change, and called directly when the tab is already current but
// its content has to be loaded.
void MainPanelFeeds::OnFeedCategoryChanged() {
  const int category = CurrentCategory();
  if (category < 0) {
    return;
  }
  ctrls::TabsBase::Tab& tab = *tabs_.GetTab(category);
  bool created = false;
  if (tab.page == nullptr) {
    (void)CreateFeedList(tab, category);
    created = true;
  }
  if (jwbase::AppConfig().GetString("main.Language").empty()) {
    return;
  }
  FeedList& list = *lists_[static_cast<size_t>(category)];
  switch (category) {
    case kAllFeeds:
      // The mode is set on the first showing, so coming back to the tab does not reset the list.
      if (created) {
        list.ShowMode(FeedList::kAllStories);
        SetEmptyImage(list, category);
      }
      // One clear button serves several categories, so its action follows the tab: 0 marks all
      // feeds read after a question, 3 closes the friend's tab.
      clear_.WhenAction = [this] { OnClearFeeds(0); };
      skin::ApplySkin<ctrls::Button>(&clear_, "feed_clear_btn0");
      break;
    case kPhotoFeeds:
    case kShareFeeds:
      if (created) {
        list.ShowBuddySet(category == kPhotoFeeds ? PhotoKinds() : ShareKinds());
        SetEmptyImage(list, category);
      }
      break;
    case kForwardFeeds:
      // Not tied to `created`, unlike the other categories: the list may exist already while
      // forward_buddy_ names another friend.
      list.ShowOneBuddy(forward_buddy_);
      SetEmptyImage(list, category);
      clear_.WhenAction = [this] { OnClearFeeds(3); };
      skin::ApplySkin<ctrls::Button>(&clear_, "feed_clear_btn1");
      break;
    default:
      break;
  }
}

// Opens the fourth tab for a friend. The same friend again just brings the tab forward; a
// different one takes over the existing tab, with its label and list changed.
void MainPanelFeeds::OnForwardBuddy(int64_t id, const std::string& name) {
  if (forward_buddy_ != 0 && id == forward_buddy_) {
    main_tabs_.SetActiveTab(kFeedsTab);
    tabs_.SetActiveTab(kForwardFeeds);
    return;
  }
  Log("OnForwardBuddy0");
  Log("OnForwardBuddy1");
  main_tabs_.SetActiveTab(kFeedsTab);
  Log("OnForwardBuddy2");
  Log("OnForwardBuddy3");
  // With the three fixed tabs the count is 3 and a tab is inserted; with 4 the existing one is
  // reused.
  if (tabs_.GetCount() <= kForwardFeeds) {
    (void)tabs_.InsertTab(kForwardFeeds);
  }
  Log("OnForwardBuddy4");
  // Set before the tab is selected, because the handler loads the list from it. A nonzero value
  // also makes a removal still queued by OnClearFeeds leave the tab alone.
  forward_buddy_ = id;
  ctrls::TabsBase::Tab& tab = *tabs_.GetTab(kForwardFeeds);
  tab.setText(ForwardLabel(name));
  if (CurrentCategory() == kForwardFeeds) {
    OnFeedCategoryChanged();  // already current: the list reloads with the new friend
  } else {
    tabs_.SetActiveTab(kForwardFeeds);
  }
  Log("OnForwardBuddy5");
  close_.setText(Tr("Close"));
  QFont bold = close_.font();
  bold.setBold(true);
  close_.setFont(bold);
  // setParent hides a widget, so show() has to follow it.
  close_.setParent(&tab);
  close_.show();
  Log("OnForwardBuddy6");
  close_.WhenAction = [this] { OnClearFeeds(3); };
  close_.companion = &tab;
  // Brings the tab row back into view, or the new tab would lie above the page.
  if (!expanded_) {
    PlaceStrip(0);
    expanded_ = true;
  }
  Log("OnForwardBuddy7");
}

void MainPanelFeeds::OnClearFeeds(int kind) {
  // The tab for the kind must exist: kind 3 with three tabs fails the check, so a second close
  // after the removal does nothing.
  if (kind < 0 || kind > kForwardFeeds || tabs_.GetCount() < kind + 1) {
    return;
  }
  const ScopedTimer timer("closebuddytab", true);
  if (kind < kForwardFeeds) {
    ClearAfterPrompt(kind);
    return;
  }
  const int current = CurrentCategory();
  // The close button is ours, not the tab's: it leaves the tab before the tab goes.
  close_.companion = nullptr;
  close_.setParent(&page_);
  close_.setGeometry(0, 0, 0, 0);
  // Marks the tab for removal, which the queued call below checks again.
  forward_buddy_ = 0;
  // The tab goes after the current event: the press on its close button may still run.
  QTimer::singleShot(0, &tabs_, [this] {
    // Checked when the call runs, not when it is queued: a friend forwarded in the meantime has
    // reused the tab and must keep it. With tabs_ as its context, the call is dropped if the strip
    // is destroyed first.
    if (tabs_.GetCount() > kForwardFeeds && forward_buddy_ == 0) {
      tabs_.RemoveTab(kForwardFeeds);
      auto& list = lists_[kForwardFeeds];
      if (list) list->removeEventFilter(this);
      list.reset();  // the tab that showed it is gone
    }
  });
  // Moves off the friend's tab before it is removed: current 3 or -1 goes to 0, while 1 stays 1.
  tabs_.SetActiveTab(current == -1 || current == kForwardFeeds ? kAllFeeds : current);
  Log("OnClearFeeds3");
}

void MainPanelFeeds::ClearAfterPrompt(int kind) {
  const ClearCommand& command = kClearCommands[kind];
  jwbase::ConfigImpl& config = jwbase::AppConfig();
  if (!config.GetBool(command.no_prompt_key)) {
    config.RemoveBranch(command.no_prompt_key);
    // Encoded so that characters with a meaning in the prompt's markup show as plain text.
    const QString question = QString::fromStdString(ui::QtfEncode(appdata::Translate(command.question)));
    const int answer = ctrls::ShowPromptButtons(&page_, Tr("Deleting Alert"), command.no_prompt_key,
                                                Tr("Don't ask me again"), Tr("OK"), Tr("Cancel"),
                                                question);
    if (answer == 0) {
      return;
    }
  }
  // Fetched after the prompt, since the session may have changed while the question was open.
  FeedSession* session = client_.GetFeedSession();
  if (session == nullptr) {
    return;
  }
  switch (kind) {
    case 0:
      session->MarkAllFeedsRead();
      break;
    case 1:
      session->ClearFocus();
      break;
    default:
      session->ClearNewFeedCount();
      session->MarkAllNoticesRead();
      break;
  }
}

void MainPanelFeeds::ShowFeedsTab() {
  if (main_tabs_.current() == nullptr || main_tabs_.current()->index != kFeedsTab) {
    main_tabs_.SetActiveTab(kFeedsTab);
  }
}

void MainPanelFeeds::ShowAllFeeds() {
  ShowFeedsTab();
  if (CurrentCategory() != kAllFeeds) {
    tabs_.SetActiveTab(kAllFeeds);
  }
}

// Collapsing also selects "All", because the hidden row leaves no tab to click. The notice about
// this is shown once per user, and its flag is stored before the prompt opens.
void MainPanelFeeds::ToggleFeedStrip() {
  if (!expanded_) {
    PlaceStrip(0);
    expanded_ = true;
    skin::ApplySkin<ctrls::Button>(&extend_, "extend_selected");
    return;
  }
  PlaceStrip(-kStripRowHeight);
  expanded_ = false;
  skin::ApplySkin<ctrls::Button>(&extend_, "extend_normal");
  if (CurrentCategory() == kAllFeeds) {
    return;
  }
  tabs_.SetActiveTab(kAllFeeds);
  UserConfigManager& user = client_.GetUserConfig();
  if (!user.GetBool("main.tab_extend_notify")) {
    user.SetUserValue("main.tab_extend_notify", true);
    // The notice is shown at 12 points with its "&" as written.
    const std::string notice = appdata::Translate(
        "[12pt Collapse news feed classifieds, will automatically select & show all news feed. "
        "(Will no longer be prompted)]");
    std::string text = notice;
    // Strips the 6 characters in front and the closing bracket: "[12pt Hello]" has 12 characters,
    // so substr(6, 5) gives "Hello". A translation without this wrapping is used whole.
    if (text.size() >= 2 && text.starts_with("[12pt ") && text.ends_with("]")) {
      text = text.substr(6, text.size() - 7);
    }
    (void)ctrls::ShowPromptOK(&page_, QString::fromStdString("[+100 " + ui::QtfEncode(text) + "]"));
  }
}

void MainPanelFeeds::PlaceStrip(int top) {
  // The height grows by what lies above the page, so the bottom edge stays put: at top -31 a page
  // 400 high gets a strip of 431.
  tabs_.setGeometry(0, top, page_.width(), page_.height() - top);
}

bool MainPanelFeeds::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &page_ && event->type() == QEvent::Resize) {
    // The position counts besides the flag: a strip at 0 stays there even when expanded_ is false,
    // and one already moved up stays hidden.
    PlaceStrip(expanded_ || tabs_.y() >= 0 ? 0 : -kStripRowHeight);
  } else if (watched == lists_[kForwardFeeds].get() && CurrentCategory() == kForwardFeeds) {
    if (event->type() == QEvent::Enter) {
      close_.SlideIn();
    } else if (event->type() == QEvent::Leave) {
      close_.SlideOut();
    }
  }
  // The base returns false, so the watched widgets still get their events.
  return QObject::eventFilter(watched, event);
}

}  // namespace jwtalk
