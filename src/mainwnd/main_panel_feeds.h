#pragma once

#include "ctrls/button.h"
#include "ctrls/slip_button.h"
#include "ctrls/tabs_ctrl.h"
#include "net/sigslot.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace jwtalk {

class FeedList;
class MainWndClient;

// The feed categories, in tab order; the forward tab is there while the user follows the
// feeds of one friend.
enum FeedCategory : int { kAllFeeds = 0, kPhotoFeeds = 1, kShareFeeds = 2, kForwardFeeds = 3 };

// The feeds tab of the main panel: the category strip on its page, one feed list per category,
// made the first time the category opens, the forward tab with its close button, and the
// clear command of the current category. UI thread.
class MainPanelFeeds : public QObject, public sigslot::has_slots<> {
 public:
  // `page` is the main tabs' feeds page (tab 0), which the strip fills.
  MainPanelFeeds(MainWndClient& client, ctrls::TabsCtrl& main_tabs, QWidget& page);
  ~MainPanelFeeds() override;

  // Once, while the main panel builds its tabs: the three categories and, unless `skip`, the
  // initial one (0 to 2; other values open nothing).
  void SetupFeedCategoryTabs(int skip, int initial);
  void OnFeedCategoryChanged();
  // The feeds of one friend in the forward tab, opened or renamed and reloaded.
  void OnForwardBuddy(int64_t id, const std::string& name);
  // 0 marks all feeds read, 1 clears the followed items, 2 the new-item counts and the
  // notices (each after a question the user can turn off); 3 closes the forward tab.
  void OnClearFeeds(int kind);
  void ShowFeedsTab();
  void ShowAllFeeds();
  // The strip's toggle: a collapsed strip hides its tab row and shows "All".
  void ToggleFeedStrip();

  [[nodiscard]] ctrls::TabsCtrl& category_tabs() { return tabs_; }
  // The list of a category; null until the category was first opened.
  [[nodiscard]] FeedList* feed_list(int category) const;
  [[nodiscard]] SlipButton& close_button() { return close_; }
  [[nodiscard]] ctrls::Button& clear_button() { return clear_; }
  [[nodiscard]] ctrls::Button& extend_button() { return extend_; }
  [[nodiscard]] int64_t forward_buddy() const { return forward_buddy_; }
  [[nodiscard]] bool strip_expanded() const { return expanded_; }

 protected:
  // The close button slides in while the pointer is over the forward tab's list.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectSession();
  FeedList& CreateFeedList(ctrls::TabsBase::Tab& tab, int category);
  void SetEmptyImage(FeedList& list, int category) const;
  [[nodiscard]] int CurrentCategory() const;
  void ClearAfterPrompt(int kind);
  void PlaceStrip(int top);

  MainWndClient& client_;
  ctrls::TabsCtrl& main_tabs_;
  QWidget& page_;
  ctrls::TabsCtrl tabs_;
  SlipButton close_;
  ctrls::Button clear_;
  ctrls::Button extend_;
  std::array<std::unique_ptr<FeedList>, 4> lists_;  // declared after the strip they sit in
  int64_t forward_buddy_ = 0;
  bool expanded_ = false;
};

}  // namespace jwtalk
