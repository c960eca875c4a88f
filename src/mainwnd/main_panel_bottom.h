#pragma once

#include "ctrls/button.h"
#include "ctrls/click_stat.h"
#include "ctrls/text_labels.h"

#include <array>

namespace jwtalk {

class MainWndClient;

// The main panel's bottom bar: the links to the people the user may know and to the search for
// new friends, placed at the panel's bottom edge, and the four buttons of the bar that the
// panel places nowhere (a skin that gives a key a place and shows it makes one reachable): the
// messages page with the count of waiting friend requests, the note pad, the home page and
// the share test. UI thread.
class MainPanelBottom {
 public:
  enum BarButton : int { kMessages = 0, kNotePad = 1, kHomePage = 2, kShareTest = 3 };

  MainPanelBottom(MainWndClient& client, QWidget& panel);

  // Places the links at the bottom of a panel this high.
  void Layout(int height);
  // The count of waiting friend requests on the messages button; a negative count is no count.
  void OnBuddyApplyCount(int count);

  [[nodiscard]] ctrls::LinkText& suggestion_link() { return suggestion_; }
  [[nodiscard]] ctrls::LinkText& find_friends_link() { return find_friends_; }
  [[nodiscard]] ctrls::Button& bar_button(BarButton which) {
    return bar_[static_cast<size_t>(which)];
  }

 private:
  MainWndClient& client_;
  ctrls::LinkText suggestion_;
  ctrls::LinkText find_friends_;
  std::array<ctrls::ClickStatButton<ctrls::Button>, 4> bar_;
};

}  // namespace jwtalk
