/*
 * Builds the signed-in user's main view: a row of main tabs, one of which holds the friends page
 * with its search box and category trees, and the user's own name and state above them. The
 * constructor creates the pages before the tabs that hold them, then fills in the current values
 * by hand and connects to the client's signals for later changes. Resizing and the opening of
 * editors all end in Relayout, while the friends page lays itself out through the event filter.
 * Log-in states arrive in OnLoginState, which covers or uncovers the friends page.
 */
#include "mainwnd/main_panel.h"

#include "appdata/app_images.h"
#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "contacts/buddy_tree.h"
#include "contacts/contacts_client.h"
#include "mainwnd/main_wnd_client.h"
#include "mainwnd/organization_page.h"
#include "mainwnd/settings_button.h"
#include "mainwnd/tab_page.h"
#include "skin/bind/skin_items.h"
#include "skin/data_loader.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "storage/group.h"
#include "ui/time_callback.h"

#include <QApplication>
#include <QFont>
#include <QResizeEvent>

#include <algorithm>

namespace jwtalk {

namespace {

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

void SetSkinImage(ctrls::TabsBase::Tab& tab, const char* name) {
  tab.SetImage(jwbase::GetSkinImage(name).image);
}

}  // namespace

MainPanel::MainPanel(MainWndClient& client, QWidget* parent, int skip, int feed_category)
    : FramePanel<QWidget>(parent), client_(client), progress_(client) {
  setAttribute(Qt::WA_TranslucentBackground);
  for (QWidget* child : std::initializer_list<QWidget*>{&main_tabs_, &name_, &settings_}) {
    child->setParent(this);
  }
  // The name is written in white over the skin's title band.
  static const skin::TextStyle kWhiteInk{QColor(255, 255, 255), QColor(255, 255, 255)};
  // The style is handed over by pointer; being static, it stays valid for as long as the label may
  // use it.
  name_.SetStyle(&kWhiteInk);
  SetUpSettingsButton(settings_, [this] { client_.ShowConfigWindow(0); });
  self_ = std::make_unique<MainPanelSelf>(client_, *this);
  // The editor takes room above the tabs, so opening or closing it needs a new layout.
  self_->WhenStatusEditorToggled = [this] { Relayout(); };
  SetUpPubStatusPanel();
  feeds_ = std::make_unique<MainPanelFeeds>(client_, main_tabs_, feeds_page_);
  bottom_ = std::make_unique<MainPanelBottom>(client_, *this);
  colorize_ = std::make_unique<MainPanelColorize>(client_, *this);

  CreateFriendsPage();
  // The category tabs are set up through feeds_, which therefore has to exist by now.
  feeds_->SetupFeedCategoryTabs(skip, feed_category);
  CreateMainTabs();
  RefreshSelfInfo();
  if (DataManager* model = client_.GetDataManager()) {
    // The signal covers later changes only; the direct call to RefreshSelfInfo just before fills
    // in what is already known.
    model->SignalSelfChanged.connect(this, &MainPanel::RefreshSelfInfo);
  }
  skin::ApplySkin<ctrls::TabsCtrl>(&main_tabs_, "main_tabs");
  client_.SignalBuddyApplyCount.connect(this, &MainPanel::OnBuddyApplyCount);
  // As with the own record, the current count is shown once by hand because the signal tells only
  // of changes.
  OnBuddyApplyCount(client_.GetBuddyApplyCount());
  // The bottom bar lies below the tabs' pages, over the tab control's lower edge.
  bottom_->suggestion_link().raise();
  bottom_->find_friends_link().raise();
  menu_button_.raise();  // where a skin places it, over the tabs
  state_button_.raise();
  // With two menus overlapping, the count goes 0, 1, 2, 1, 0, and the listener hears true at the
  // first step and false at the last. The count is a member, so both buttons' copies of this
  // function share it. The listener is looked up at each call, since SetMenuNotification may set
  // it later.
  const auto notify = [this](bool open) {
    // One notification for all the panel's menus: the first to open, the last to close.
    if (open ? menus_open_++ == 0 : --menus_open_ == 0) {
      if (menu_notify_) menu_notify_(open);
    }
  };
  menu_button_.WhenMenu = notify;
  state_button_.WhenMenu = notify;
  // Presses anywhere in the panel close the search popup (the application's filter sees the
  // presses of every descendant, present and future); focus moves show the clear button.
  qApp->installEventFilter(this);
  // The connection is kept so that the destructor can cut it before the members used by
  // UpdateClearButton are gone.
  focus_watch_ =
      QObject::connect(qApp, &QApplication::focusChanged, this, [this] { UpdateClearButton(); });
  client_.SignalPendingMessages.connect(this, &MainPanel::OnPendingMessagesChanged);
}

MainPanel::~MainPanel() {
  // The members' own destruction moves the focus and sees presses: nothing of it is ours.
  QObject::disconnect(focus_watch_);
  qApp->removeEventFilter(this);
  ui::KillAllTimeCallbacks(this);
  search_window_.tree().Detach();
  // A category that was never opened has no tree, so empty places are skipped.
  for (auto& tree : trees_) {
    if (tree) tree->Detach();
  }
}

void MainPanel::CreateFriendsPage() {
  // The page's resize events come to this panel's eventFilter, which places the page's children.
  friends_page_.installEventFilter(this);
  CreateFriendSearch();
  category_tabs_.setParent(&friends_page_);
  trees_[kMyFriends] = MakeCategoryTree(kMyFriends);
  // The position in this list is the category number; it must stay in step with the view modes and
  // filters in MakeCategoryTree.
  const char* labels[] = {"My friends", "Recent contacts", "Online Friends", "Chat Friends"};
  for (int i = 0; i < 4; ++i) {
    ctrls::TabsBase::Tab* tab = category_tabs_.InsertTab(i);
    tab->setText(Tr(labels[i]));
    // Only the first category gets its tree now; the others are made when first chosen, in
    // OnBuddyCategoryChanged.
    if (i == kMyFriends) AddTabPage(category_tabs_, *tab, *trees_[kMyFriends]);
  }
  category_tabs_.WhenSet = [this] { OnBuddyCategoryChanged(); };
  skin::ApplySkin<ctrls::TabsCtrl>(&category_tabs_, "buddy_category_tabs");
}

void MainPanel::CreateMainTabs() {
  if (OrganizationConfigured()) {
    organization_page_ = std::make_unique<OrganizationPage>(client_);
    organization_page_->WhenSearchEdited = [this] { ScheduleOrganizationSearch(); };
  }
  applications_page_.ShowApplications(client_);
  // The order of the pages gives the tab numbers. The organization page comes last so that it can
  // be left out by lowering the count, without shifting the others; its pointer is null in that
  // case.
  QWidget* pages[] = {&feeds_page_, &friends_page_, &applications_page_, organization_page_.get()};
  const int count = organization_page_ ? 4 : 3;
  for (int i = 0; i < count; ++i) {
    ctrls::TabsBase::Tab* tab = main_tabs_.InsertTab(i);
    AddTabPage(main_tabs_, *tab, *pages[i]);
    if (i < kOrganizationTab) {
      QFont bold = tab->font();
      bold.setBold(true);
      tab->setFont(bold);
    } else {
      // The skin has no icons for this tab: the application's own, so that it is not blank.
      tab->SetImage(appdata::GetAppImageTabicoOrgan());
    }
  }
  UserConfigManager& user = client_.GetUserConfig();
  int initial = 0;
  // A missing or unreadable setting falls back to the first tab.
  if (!user.Has("main-tab-index") || !user.GetUserValue("main-tab-index", initial)) {
    initial = 0;
  }
  // The stored number may no longer fit. With the organization tab gone, a stored 3 becomes 2; the
  // -1 stored when no tab was current becomes 0.
  initial = std::clamp(initial, 0, count - 1);
  main_tabs_.SetActiveTab(initial);
  // Set before the icons are chosen, because SetTabIcons picks the friends icon by it.
  messages_shown_ = client_.GetPendingMessageCount() != 0;
  SetTabIcons(initial);
  if (initial == kOrganizationTab) {
    // The change handler is not connected yet, so a start on this tab has to load the page itself.
    // The clamp above lets this number through only if the page exists.
    organization_page_->Load();
  }
  // Connected only now: the initial choice is the stored one and is not written back.
  main_tabs_.WhenSet = [this] { OnMainTabChanged(); };
  // A child of the friends page, so it covers that page alone and the other tabs stay usable while
  // the chat connects.
  progress_.setParent(&friends_page_);
  progress_.hide();
}

// The organization tab carries no icon; while it (or no tab) is current, the other three show
// their not-current icons, also when the panel starts on it: left alone they would stay blank.
void MainPanel::SetTabIcons(int current) {
  SetSkinImage(*main_tabs_.GetTab(kFeedsTab), current == kFeedsTab ? "tabico_feed2" : "tabico_feed1");
  const bool on_friends = current == kFriendsTab;
  // Two conditions choose among four icons: whether messages wait, and whether the friends tab is
  // current.
  const char* friends = messages_shown_ ? (on_friends ? "tabico_friends_msg2" : "tabico_friends_msg1")
                                        : (on_friends ? "tabico_friends2" : "tabico_friends1");
  SetSkinImage(*main_tabs_.GetTab(kFriendsTab), friends);
  SetSkinImage(*main_tabs_.GetTab(kApplicationsTab),
               current == kApplicationsTab ? "tabico_app2" : "tabico_app1");
}

void MainPanel::OnMainTabChanged() {
  const int index = main_tabs_.current() != nullptr ? main_tabs_.current()->index : -1;
  client_.GetUserConfig().SetUserValue("main-tab-index", index);
  SetTabIcons(index);
  // The search box is on the friends page; its focus and its popup must not stay behind when the
  // feeds come up.
  if (index == kFeedsTab && search_edit_.hasFocus()) {
    setFocus();
    CloseSearchWindow();
  }
  // While messages wait, opening the friends tab leads straight to the category that lists their
  // senders.
  if (index == kFriendsTab && messages_shown_) {
    category_tabs_.SetActiveTab(kChatFriends);
  }
  if (index == kOrganizationTab && organization_page_) {
    organization_page_->Load();
  }
}

void MainPanel::OnPendingMessagesChanged() {
  const bool waiting = client_.GetPendingMessageCount() != 0;
  // Only the step between none and some matters: a count going from 0 to 1 changes the icon, from
  // 1 to 5 does nothing, and back to 0 changes it again.
  if (waiting == messages_shown_) {
    return;
  }
  messages_shown_ = waiting;
  SetTabIcons(main_tabs_.current() != nullptr ? main_tabs_.current()->index : -1);
}

void MainPanel::OnBuddyCategoryChanged() {
  ctrls::TabsBase::Tab* tab = category_tabs_.current();
  // A tab that already has a page keeps it, so each tree is built once and keeps its state when
  // the user switches back.
  if (tab == nullptr || tab->page != nullptr || tab->index <= kMyFriends) {
    return;
  }
  // The panel owns the tree; it is stored first because the tab is then given a reference to it.
  trees_[static_cast<size_t>(tab->index)] = MakeCategoryTree(tab->index);
  AddTabPage(category_tabs_, *tab, *trees_[static_cast<size_t>(tab->index)]);
}

// The category indexes the tables below without a check, so it must be from 0 to 3.
std::unique_ptr<contacts::BuddyTree> MainPanel::MakeCategoryTree(int category) {
  auto tree = std::make_unique<contacts::BuddyTree>();
  // The single-group view of each category (recent contacts, online, waiting messages).
  static constexpr int kViewModes[] = {0, 1, 3, 4};
  if (category == kMyFriends) {
    // The wheel over the open popup scrolls the popup, not the list below it.
    tree->WhenWheel = [this] { return IsMouseInSearchWindow(); };
    // Letters typed over the list go to the search box instead (the panel's keys).
    tree->letter_search = false;
  } else {
    tree->SetListMode(true);
    tree->SetListKind(kViewModes[category]);
  }
  using Filter = bool (MainPanel::*)(const Buddy*) const;
  // In category order, like the view modes: category 2 takes the third entry, the online filter.
  static constexpr Filter kFilters[] = {&MainPanel::FilterMyFriends,
                                        &MainPanel::FilterRecentContacts,
                                        &MainPanel::FilterOnlineFriends,
                                        &MainPanel::FilterChatFriends};
  const Filter filter = kFilters[category];
  // The filter reads the panel and the client afresh at each call, so a changed setting or state
  // counts the next time the tree filters.
  tree->WhenFilter = [this, filter](const Buddy* buddy, const std::string*) {
    return (this->*filter)(buddy);
  };
  // Without a contacts client the tree is still made, but it is neither given a client nor
  // registered.
  if (contacts::ContactsClient* contacts = client_.GetContactsClient()) {
    tree->SetClient(contacts);
    client_.RegisterBuddyTree(*tree);
  }
  return tree;
}

contacts::BuddyTree* MainPanel::category_tree(int category) const {
  // Null for a number out of range as well as for a category that has not been opened yet.
  return category >= 0 && category < 4 ? trees_[static_cast<size_t>(category)].get() : nullptr;
}

// Compares without the resource, so the user's entry is recognised from whichever device it comes.
// The buddy must not be null, which the filters test first; with no own record known, nobody
// counts as self.
bool MainPanel::IsSelf(const Buddy* buddy) const {
  const DataManager* model = client_.GetDataManager();
  const Buddy* self = model != nullptr ? model->GetSelf() : nullptr;
  return self != nullptr && buddy->jid.BareEquals(self->jid);
}

bool MainPanel::FilterMyFriends(const Buddy* buddy) const {
  // A show value of 0 hides the buddy unless the setting asks for offline ones too.
  return buddy != nullptr && !IsSelf(buddy) &&
         (client_.GetUserConfig().GetBool("buddytree.show-offline") || buddy->GetShow() != 0);
}

bool MainPanel::FilterRecentContacts(const Buddy* buddy) const {
  DataManager* model = client_.GetDataManager();
  if (buddy == nullptr || model == nullptr) {
    return false;
  }
  const auto members = model->GetRecentContactsGroup()->GetMembers();
  // Compared by bare address rather than by pointer, so a contact matches even if the group holds
  // another record for it.
  return std::any_of(members.begin(), members.end(), [buddy](const Buddy* recent) {
    return recent->jid.BareJid() == buddy->jid.BareJid();
  });
}

bool MainPanel::FilterOnlineFriends(const Buddy* buddy) const {
  return buddy != nullptr && buddy->GetShow() != 0 && !IsSelf(buddy);
}

bool MainPanel::FilterChatFriends(const Buddy* buddy) const {
  // Neither the show value nor IsSelf is tested, so an offline buddy with waiting messages is
  // still listed.
  return buddy != nullptr && client_.HasPendingMessages(buddy->jid.BareJid().Str());
}

bool MainPanel::OrganizationConfigured() const {
  return !jwbase::AppConfig().GetString("main.organization").empty();
}

void MainPanel::RefreshSelfInfo() {
  self_->LoadSelfHead();
  const DataManager* model = client_.GetDataManager();
  const Buddy* self = model != nullptr ? model->GetSelf() : nullptr;
  const std::string display_name = self != nullptr ? self->GetDisplayName() : std::string();
  // The social profile's name; the chat record's while the profile is not loaded.
  std::string name = MainPanelSelf::SocialName();
  if (name.empty()) {
    name = display_name;
  }
  name_.setText(QString::fromStdString(" " + name));
  QFont font = name_.font();
  font.setBold(true);
  font.setPixelSize(16);
  name_.setFont(font);
  // Show value 0 stands in while there is no own record.
  state_button_.SetShow(self != nullptr ? self->GetShow() : 0);
  if (self != nullptr) self_->SetOwnStatus(self->status, self->richstatus);
  // The title takes the chat record's name even where the label shows the profile's. A panel that
  // is itself the top-level window is left without one.
  if (self != nullptr && window() != this) {
    window()->setWindowTitle(QString::fromStdString(display_name));
  }
}

void MainPanel::OnBuddyApplyCount(int count) { bottom_->OnBuddyApplyCount(count); }

void MainPanel::SetMenuNotification(std::function<void(bool open)> notify) {
  menu_notify_ = std::move(notify);
}

// State 1 uncovers the friends page and 2 to 5 cover it; other states leave the cover as it was
// but are still passed on to it.
void MainPanel::OnLoginState(int state) {
  if (state == 1) {
    progress_.hide();
    // The directory comes with the sign-on: a page shown before it fills now.
    if (organization_page_ && main_tabs_.current() != nullptr &&
        main_tabs_.current()->index == kOrganizationTab) {
      organization_page_->Load();
    }
  } else if (state >= 2 && state <= 5) {
    progress_.show();
    // Raised so that it lies over the search box and the category tabs, its siblings on the page.
    progress_.raise();
  }
  progress_.SetState(state);
}

void MainPanel::resizeEvent(QResizeEvent* event) {
  FramePanel<QWidget>::resizeEvent(event);
  Relayout();
}

// An open status editor or publish panel pushes the tabs down by its height.
void MainPanel::Relayout() {
  const int w = width();
  const int h = height();
  int tabs_top = kTabsTop;
  // Only one of the two heights is added, and the status editor goes first if both are open.
  if (self_->status_editor_open()) {
    tabs_top += MainPanelSelf::kStatusEditorHeight + 2;
  } else if (pub_status_.isVisible()) {
    tabs_top += kPubStatusHeight + 2;
  }
  // Placed even while hidden, so that it is already in position when shown.
  pub_status_.setGeometry(6, kTabsTop, std::max(0, w - 12), kPubStatusHeight);
  pub_status_button_.setGeometry(w - 10 - 85, 65, 85, 18);
  // One pixel stays free at the left, right and bottom edges of the panel.
  main_tabs_.setGeometry(1, tabs_top, w - 2, h - tabs_top - 1);
  settings_.setGeometry(w - 65 - 28, 0, 28, 24);
  // The name starts at 58 and leaves 120 pixels free on the right: a panel 300 wide gives it 122.
  name_.setGeometry(58, 42, w - 58 - 120, 20);
  self_->Layout(w, kTabsTop);
  bottom_->Layout(h);
  colorize_->Layout(w);
}

bool MainPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &friends_page_ && event->type() == QEvent::Resize) {
    // The page's size is set by the tab control, not by Relayout, so its children follow its own
    // resize event.
    LayoutFriendsPage();
  } else if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    auto* child = static_cast<QWidget*>(watched);
    if (child == this || isAncestorOf(child)) {
      OnChildPress(*child, static_cast<QMouseEvent&>(*event));
    }
  }
  // The press is only observed: the base class decides whether the event goes on, so the pressed
  // widget can still receive it.
  return FramePanel<QWidget>::eventFilter(watched, event);
}

void MainPanel::LayoutFriendsPage() {
  const QRect page = friends_page_.rect();
  // A page of 280 by 400 gives a search box of 260 by 26 that ends at 31, where the category tabs
  // begin with the remaining 369.
  search_edit_.setGeometry(10, 5, std::max(0, page.width() - 20), 26);
  // The numbers come from the box's own size, so the box has to be placed first: at 260 by 26 the
  // button goes to 250, 9.
  clear_button_.setGeometry(search_edit_.width() - 10, (search_edit_.height() - 10) / 2 + 1, 10,
                            10);
  category_tabs_.setGeometry(0, 31, page.width(), std::max(0, page.height() - 31));
  // The progress cover takes the whole page, search box included.
  progress_.setGeometry(page);
}

}  // namespace jwtalk
