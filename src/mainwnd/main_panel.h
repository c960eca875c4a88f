#pragma once

#include "contacts/buddy_search_wnd.h"
#include "contacts/search_tree.h"
#include "ctrls/button.h"
#include "ctrls/click_stat.h"
#include "ctrls/mixins.h"
#include "ctrls/nc_window.h"
#include "ctrls/static_text.h"
#include "ctrls/tabs_ctrl.h"
#include "mainwnd/applications_page.h"
#include "mainwnd/login_loading_ctrl.h"
#include "mainwnd/main_menu_button.h"
#include "mainwnd/main_panel_bottom.h"
#include "mainwnd/main_panel_colorize.h"
#include "mainwnd/main_panel_feeds.h"
#include "mainwnd/main_panel_self.h"
#include "mainwnd/pub_status_panel.h"
#include "mainwnd/search_box.h"
#include "mainwnd/state_button.h"
#include "net/sigslot.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace contacts {
class BuddyTree;
}  // namespace contacts

namespace jwtalk {

class Buddy;
class MainWndClient;
class OrganizationPage;

// The main tabs, in order; the organization tab is there only when a directory is configured.
enum MainTab : int { kFeedsTab = 0, kFriendsTab = 1, kApplicationsTab = 2, kOrganizationTab = 3 };

// The buddy categories of the friends page, in tab order.
enum BuddyCategory : int {
  kMyFriends = 0,
  kRecentContacts = 1,
  kOnlineFriends = 2,
  kChatFriends = 3
};

// The signed-in window's content: the own head picture and name, the notification, settings
// and home buttons (MainPanelSelf) and the main tabs with the feeds, friends and applications
// pages. The feeds page holds the feed categories (MainPanelFeeds), opened first as `skip` and
// `feed_category` say. The friends page shows the search box and the buddy categories, each a
// friend tree with its own filter; the log-in progress control lies over it while the chat
// connection is made. The panel's background drags the window. UI thread only.
class MainPanel : public ctrls::FramePanel<QWidget>, public sigslot::has_slots<> {
 public:
  static constexpr int kTabsTop = 85;  // under the title band
  static constexpr int kPubStatusHeight = 80;

  explicit MainPanel(MainWndClient& client, QWidget* parent = nullptr, int skip = 0,
                     int feed_category = 0);
  ~MainPanel() override;

  // A talk pump state after the Client has handled it.
  void OnLoginState(int state);
  // Rereads the own record: the name label, the presence picture and the window title.
  void RefreshSelfInfo();
  // The count of waiting friend requests, shown on the bottom bar.
  void OnBuddyApplyCount(int count);
  // Told true as the first of the panel's menus opens, false once the last has closed.
  void SetMenuNotification(std::function<void(bool open)> notify);

  // The category filters: whether a buddy shows in the category's tree.
  [[nodiscard]] bool FilterMyFriends(const Buddy* buddy) const;
  [[nodiscard]] bool FilterRecentContacts(const Buddy* buddy) const;
  [[nodiscard]] bool FilterOnlineFriends(const Buddy* buddy) const;
  [[nodiscard]] bool FilterChatFriends(const Buddy* buddy) const;

  // The friend search: the popup under the box lists the friends whose names match the text,
  // Chinese names also by their readings.
  void ScheduleFriendSearch();
  void RunFriendSearch();
  void ClearFriendSearch();
  void OnFriendSearchKey(uint32_t key);
  [[nodiscard]] bool FilterFriend(const Buddy* buddy) const;
  // Puts the friend list's cursor on the buddy's first row and shows its name in the box.
  void OnSearchResultChosen(const Buddy& buddy);
  // The organization search: the tree on the organization page filters in place. Scheduling
  // either search replaces one still pending from the other box.
  void ScheduleOrganizationSearch();
  // Whether the popup is open with the pointer over its list.
  [[nodiscard]] bool IsMouseInSearchWindow() const;
  void CloseSearchWindow();

  [[nodiscard]] MainPanelFeeds& feeds() { return *feeds_; }
  [[nodiscard]] MainPanelSelf& self_area() { return *self_; }

  // The panel for posting a status to the own feed, under the title band; the "Publish
  // status" button right of the status line opens it.
  void ShowPubStatusPanel();
  void HidePubStatusPanel();
  // Posts the panel's text (leading blanks off, a blank after each web address) on a worker and
  // hides the panel; a failure shows a balloon, and the text stays for another try.
  void PostStatus();
  [[nodiscard]] PubStatusPanel& pub_status_panel() { return pub_status_; }
  [[nodiscard]] ctrls::Button& pub_status_button() { return pub_status_button_; }
  [[nodiscard]] MainPanelBottom& bottom_bar() { return *bottom_; }
  [[nodiscard]] MainPanelColorize& colorize() { return *colorize_; }
  [[nodiscard]] StateButton& state_button() { return state_button_; }

  [[nodiscard]] LoginLoadingCtrl& progress() { return progress_; }
  [[nodiscard]] MainMenuButton& menu_button() { return menu_button_; }
  [[nodiscard]] ApplicationsPage& applications_page() { return applications_page_; }
  [[nodiscard]] ctrls::TabsCtrl& main_tabs() { return main_tabs_; }
  [[nodiscard]] ctrls::TabsCtrl& category_tabs() { return category_tabs_; }
  [[nodiscard]] ctrls::StaticText& name_label() { return name_; }
  [[nodiscard]] QWidget& friends_page() { return friends_page_; }
  // Null without "main.organization".
  [[nodiscard]] OrganizationPage* organization_page() const { return organization_page_.get(); }
  [[nodiscard]] SearchEdit& search_edit() { return search_edit_; }
  [[nodiscard]] ctrls::Button& clear_button() { return clear_button_; }
  [[nodiscard]] contacts::BuddySearchWnd<contacts::SearchTree>& search_window() {
    return search_window_;
  }
  // The tree of a category; null until the category was first shown.
  [[nodiscard]] contacts::BuddyTree* category_tree(int category) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Places the parts for the panel's size.
  void Relayout();
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Keys no child took: Escape clears the search, Ctrl+F goes to the box, Up, Down and Enter
  // reach the open popup, and a character typed over the friend list goes into the box.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void LayoutFriendsPage();
  void CreateFriendSearch();
  void OpenSearchWindow();
  // Every 30 ms while the popup is open: it closes once the window lost the focus with the
  // pointer outside it, or when text is selected in the box.
  void CheckSearchClose();
  // A left press on a part of the panel other than the box closes the popup and takes the
  // focus from the box, which shows its prompt again.
  void OnChildPress(QWidget& child, const QMouseEvent& event);
  void SetUpPubStatusPanel();
  void ReportPostFailure();
  // On the friends and organization tabs the box's clear button shows exactly while the box
  // holds text.
  void UpdateClearButton();
  // The search box of the current tab: the friends or the organization box, else null.
  [[nodiscard]] SearchEdit* CurrentSearchEdit();
  void CreateFriendsPage();
  void CreateMainTabs();
  void OnMainTabChanged();
  void OnBuddyCategoryChanged();
  void OnPendingMessagesChanged();
  void SetTabIcons(int current);
  // Makes a category's tree, attached to the contacts and filtered for the category.
  std::unique_ptr<contacts::BuddyTree> MakeCategoryTree(int category);
  [[nodiscard]] bool IsSelf(const Buddy* buddy) const;
  [[nodiscard]] bool OrganizationConfigured() const;

  MainWndClient& client_;
  ctrls::ClickStatTab main_tabs_;
  ctrls::StaticText name_;
  ctrls::Button settings_;
  QWidget feeds_page_;
  QWidget friends_page_;
  ApplicationsPage applications_page_;
  std::unique_ptr<OrganizationPage> organization_page_;  // only with a directory configured
  SearchBox search_edit_;
  ctrls::Button clear_button_;
  ctrls::ClickStatTab category_tabs_;
  std::array<std::unique_ptr<contacts::BuddyTree>, 4> trees_;
  LoginLoadingCtrl progress_;
  contacts::BuddySearchWnd<contacts::SearchTree> search_window_;
  MainMenuButton menu_button_{client_, this};
  StateButton state_button_{client_, this};
  std::function<void(bool)> menu_notify_;
  int menus_open_ = 0;  // of the menu button and the state button
  QMetaObject::Connection focus_watch_;  // the application's focus changes
  bool messages_shown_ = false;  // whether the friends icon shows waiting messages
  std::unique_ptr<MainPanelSelf> self_;
  PubStatusPanel pub_status_;
  ctrls::Button pub_status_button_;
  std::unique_ptr<MainPanelFeeds> feeds_;
  std::unique_ptr<MainPanelBottom> bottom_;
  std::unique_ptr<MainPanelColorize> colorize_;
};

}  // namespace jwtalk
