// The main panel's searches: the friends box at the top of the friends page with its clear
// button and the popup of matching friends under it, and the keys the panel passes to the box of
// the current tab (friends or organization).

#include "base/pinyin_search.h"
#include "config/user_config_manager.h"
#include "contacts/buddy_item.h"
#include "contacts/buddy_tree.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/main_wnd_client.h"
#include "mainwnd/organization_page.h"
#include "skin/bind/skin_items.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "ui/key_codes.h"
#include "ui/time_callback.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>

namespace jwtalk {

namespace {

// RunFriendSearch cancels this id, so it also drops an organization search that is still waiting.
constexpr int kSearchTimer = 2;       // one delayed search, whichever box scheduled it
constexpr int kSearchCloseTimer = 3;  // the popup's close check
constexpr int kSearchDelayMs = 100;
constexpr int kSearchCloseCheckMs = 30;
constexpr int kNoMatchHeight = 40;

// Global coordinates, so the result can be tested against QCursor::pos() and used to place the
// popup, which is a window of its own.
QRect ScreenRect(const QWidget& widget) {
  return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
}

}  // namespace

void MainPanel::CreateFriendSearch() {
  search_edit_.setParent(&friends_page_);
  SetUpSearchBox(search_edit_, clear_button_, "100198", [this] { ClearFriendSearch(); });
  // Only the user's edits search: the program's own setText starts nothing.
  QObject::connect(&search_edit_, &QLineEdit::textEdited, this, [this] { ScheduleFriendSearch(); });
  // A click searches again, so a popup that was closed comes back for the text still in the box.
  search_edit_.WhenClick = [this] { ScheduleFriendSearch(); };
  search_edit_.WhenDoubleClick = [this] { search_window_.hide(); };
  search_edit_.WhenKey = [this](uint32_t key) { OnFriendSearchKey(key); };

  // The popup must not become the active window: typing goes on in the box, and CheckSearchClose
  // looks for the focus in this window.
  search_window_.setAttribute(Qt::WA_ShowWithoutActivating);
  search_window_.SetClient(client_.GetContactsClient());
  // The second argument goes unused: FilterFriend reads the query from the box itself.
  search_window_.tree().WhenFilter = [this](const Buddy* buddy, const std::string*) {
    return FilterFriend(buddy);
  };
  search_window_.tree().WhenBuddyChosen = [this](const Buddy& buddy) {
    OnSearchResultChosen(buddy);
  };
  search_window_.tree().WhenResetDone = [this] { search_window_.AdjustHeight(); };
  skin::SetSkin<ctrls::NcWindow>(&search_window_, "search_window");
}

// The text is read when the delay ends, not now, so the search sees what the box holds by then.
void MainPanel::ScheduleFriendSearch() {
  ui::SetTimeCallback(this, kSearchDelayMs, [this] { RunFriendSearch(); }, kSearchTimer);
}

void MainPanel::ScheduleOrganizationSearch() {
  ui::SetTimeCallback(
      this, kSearchDelayMs, [this] { organization_page_->RunSearch(); }, kSearchTimer);
}

void MainPanel::RunFriendSearch() {
  // ClearFriendSearch calls this directly, when a delayed search may still be waiting.
  ui::KillTimeCallback(this, kSearchTimer);
  if (SearchEdit::IsBlankText(search_edit_.text())) {
    // With the pointer over the list the popup stays open, still with its earlier rows.
    CloseSearchWindow();
    clear_button_.hide();
    return;
  }
  clear_button_.show();
  contacts::BuddyTree* friends = trees_[kMyFriends].get();
  friends->SaveOpenedGroups();
  const QRect box = ScreenRect(search_edit_);
  // QRect::bottom() is the last row inside the box. A box at left 10, top 100, 200 wide and 24
  // high has its bottom at 123, so the popup starts at 12, 128 and is 196 wide. The height suits
  // the no-match text; AdjustHeight changes it when there are matches.
  search_window_.setGeometry(box.left() + 2, box.bottom() + 5, box.width() - 4, kNoMatchHeight);
  // A popup already on screen has its close check running, so it is only moved and refilled.
  if (!search_window_.isVisible()) {
    OpenSearchWindow();
  }
  search_edit_.setFocus();
  contacts::SearchTree& tree = search_window_.tree();
  tree.ResetAll();
  // The root takes a line of its own, so a single line means that nothing matched.
  const bool matches = tree.GetLineCount() > 1;
  tree.setVisible(matches);
  search_window_.no_result().setVisible(!matches);
  if (matches) {
    search_window_.AdjustHeight();
  }
  tree.RestoreOpenedGroups();
  // From the root, Down moves to the first match.
  if (tree.GetCursor() < 0) {
    tree.SetCursor(0);
  }
}

void MainPanel::OpenSearchWindow() {
  search_window_.show();
  search_window_.raise();
  // The negative delay makes the callback repeat; it runs until CheckSearchClose finds the popup
  // hidden.
  ui::SetTimeCallback(
      this, -kSearchCloseCheckMs, [this] { CheckSearchClose(); }, kSearchCloseTimer);
}

// Runs every 30 ms while the popup is open. Whoever hides the popup need not stop the timer: the
// next run sees it hidden and does so.
void MainPanel::CheckSearchClose() {
  if (!search_window_.isVisible()) {
    ui::KillTimeCallback(this, kSearchCloseTimer);
    return;
  }
  const QWidget* focus = QApplication::focusWidget();
  // The focus widget is null when no window of the program has the focus; then only the pointer
  // can keep the popup open.
  const bool owner_focused = focus != nullptr && focus->window() == window();
  const bool pointer_inside = ScreenRect(search_window_).contains(QCursor::pos());
  if (owner_focused || pointer_inside) {
    // Selected text means the search is over: OnSearchResultChosen selects the whole name, and the
    // popup goes at the next check.
    if (search_edit_.hasSelectedText()) {
      search_window_.hide();
    }
    return;
  }
  search_window_.hide();
}

void MainPanel::CloseSearchWindow() {
  if (IsMouseInSearchWindow()) {
    return;
  }
  search_window_.hide();
}

bool MainPanel::IsMouseInSearchWindow() const {
  // The list lies 2 pixels inside every edge of the popup.
  return search_window_.isVisible() &&
         ScreenRect(search_window_).adjusted(2, 2, -2, -2).contains(QCursor::pos());
}

void MainPanel::OnChildPress(QWidget& child, const QMouseEvent& event) {
  if (event.button() == Qt::LeftButton) {
    colorize_->OnPanelPress(child);
  }
  // A press anywhere else closes the publish panel.
  if (event.button() == Qt::LeftButton && pub_status_.isVisible() && &child != &pub_status_ &&
      !pub_status_.isAncestorOf(&child) && &child != &pub_status_button_) {
    pub_status_.Cancel();
  }
  // A press in the box or on one of its children keeps both the focus and the popup.
  if (event.button() != Qt::LeftButton || &child == &search_edit_ ||
      search_edit_.isAncestorOf(&child)) {
    return;
  }
  // The panel takes the focus itself, so later keys come to keyPressEvent and not to the box.
  if (search_edit_.hasFocus()) {
    setFocus();
  }
  search_window_.hide();
}

SearchEdit* MainPanel::CurrentSearchEdit() {
  // Without a current tab the index is -1, which matches neither test below and gives null.
  const int tab = main_tabs_.current() != nullptr ? main_tabs_.current()->index : -1;
  if (tab == kFriendsTab) {
    return &search_edit_;
  }
  if (tab == kOrganizationTab && organization_page_) {
    return &organization_page_->search_edit();
  }
  return nullptr;
}

void MainPanel::UpdateClearButton() {
  const SearchEdit* box = CurrentSearchEdit();
  if (box == &search_edit_) {
    SyncClearButton(search_edit_, clear_button_);
  } else if (box != nullptr) {
    // A box other than the friends box comes from the organization page, so the page exists here.
    organization_page_->UpdateClearButton();
  }
}

void MainPanel::ClearFriendSearch() {
  search_edit_.setText(QString());
  // setText does not emit textEdited, so the search must be run by hand to close the popup and
  // hide the button.
  RunFriendSearch();
}

void MainPanel::OnFriendSearchKey(uint32_t key) {
  if (key == ui::K_ESCAPE) {
    ClearFriendSearch();
  } else if (key == ui::K_ENTER) {
    FocusListFromBox(*trees_[kMyFriends]);
  }
}

// Takes the keys that the focused child left unhandled. The tests run in order and the first match
// consumes the key; a key that matches none is ignored and goes on to the parent.
void MainPanel::keyPressEvent(QKeyEvent* event) {
  SearchEdit* box = CurrentSearchEdit();
  if (box == nullptr) {
    event->ignore();
    return;
  }
  const ui::FrameworkKeys keys = ui::FrameworkKeysOf(*event);
  const bool blank = SearchEdit::IsBlankText(box->text());
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (keys.key == ui::K_ESCAPE && !blank) {
    // As setText emits no textEdited, the search that follows the cleared text is scheduled here.
    box->setText(QString());
    if (box == &search_edit_) {
      ScheduleFriendSearch();
    } else {
      ScheduleOrganizationSearch();
    }
    return;
  }
  if (keys.key == ui::K_CTRL + ui::K_DELTA + 'F' && !box->hasFocus()) {
    box->setFocus();
    return;
  }
  if ((keys.key == ui::K_UP || keys.key == ui::K_DOWN || enter) && search_window_.isVisible()) {
    // A new event without modifiers, with the keypad's Enter turned into Return, so the tree sees
    // one plain form of each key.
    QKeyEvent plain(QEvent::KeyPress, enter ? Qt::Key_Return : event->key(), Qt::NoModifier,
                    enter ? QStringLiteral("\r") : QString());
    QCoreApplication::sendEvent(&search_window_.tree(), &plain);
    box->setFocus();
    return;
  }
  const QWidget* focus = QApplication::focusWidget();
  const bool in_box = focus != nullptr && (focus == box || box->isAncestorOf(focus));
  const contacts::BuddyTree* friends = trees_[kMyFriends].get();
  const bool in_list = focus != nullptr && (focus == friends || friends->isAncestorOf(focus));
  // Printable characters start or continue a search. With the friends list focused, "a" goes to
  // the box even if it is blank; with the focus elsewhere, only if the box already holds text.
  if (!in_box && keys.character >= 32 && keys.character <= 65535 && (in_list || !blank)) {
    // The focus moves first: if the box ignores the copy and it comes back up to the panel, in_box
    // is then true and it is not sent again.
    box->setFocus();
    QKeyEvent typed(QEvent::KeyPress, event->key(), event->modifiers(), event->text());
    QCoreApplication::sendEvent(box, &typed);
    return;
  }
  event->ignore();
}

bool MainPanel::FilterFriend(const Buddy* buddy) const {
  if (buddy == nullptr || IsSelf(buddy)) {
    return false;
  }
  // A query searches offline friends too; the show-offline setting and the show value, where 0
  // counts as offline, matter only without one.
  if (const std::string& query = search_edit_.query(); !query.empty()) {
    return jwbase::MatchNamePinyin(buddy->GetDisplayName(), query);
  }
  return client_.GetUserConfig().GetBool("buddytree.show-offline") || buddy->GetShow() != 0;
}

void MainPanel::OnSearchResultChosen(const Buddy& buddy) {
  contacts::BuddyTree* friends = trees_[kMyFriends].get();
  const net::Jid wanted = buddy.jid.BareJid();
  // Every row, closed groups too, from the last up: the walk ends on the buddy's first row in
  // display order.
  int found = -1;
  // Node 0 is the root, its children are the groups, and the buddies are one level below. For a
  // buddy in the first and third groups, the third group's row is found first and then replaced by
  // the first group's.
  const std::vector<int>& groups = friends->GetChildren(0);
  for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
    const std::vector<int>& rows = friends->GetChildren(*group);
    for (auto node = rows.rbegin(); node != rows.rend(); ++node) {
      const auto* row = dynamic_cast<const contacts::BuddyItem*>(friends->GetItem(*node));
      // Bare JIDs are compared, so the resource a friend is signed in with makes no difference.
      // Rows that are not buddy items are passed over.
      if (row != nullptr && row->GetBuddy()->jid.BareJid() == wanted) {
        found = *node;
      }
    }
  }
  if (found < 0) {
    return;
  }
  category_tabs_.SetActiveTab(kMyFriends);
  friends->Open(friends->GetParent(found));  // the row shows, and the cursor scrolls to it
  friends->SetCursor(found);
  // Setting the name starts no search, and selecting it lets CheckSearchClose hide the popup and
  // the next typed character replace it.
  search_edit_.setText(QString::fromStdString(buddy.GetDisplayName()));
  search_edit_.selectAll();
}

}  // namespace jwtalk
