/*
 * Builds the panel's two bottom links and four hidden bar buttons and ties every click to a
 * statistics count followed by a call on the client. The constructor does the parenting, wiring
 * and skinning. Layout then positions the links alone, while OnBuddyApplyCount changes the text
 * and look of the buttons without showing them.
 */
#include "mainwnd/main_panel_bottom.h"

#include "appdata/image_lists.h"
#include "appdata/translation_catalogue.h"
#include "base/service_settings.h"
#include "config/stat_config.h"
#include "mainwnd/main_wnd_client.h"
#include "skin/bind/skin_items.h"

#include <algorithm>
#include <string>

namespace jwtalk {

namespace {

constexpr int kIconSpacing = 3;  // between the find-friends picture and its text

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

// The width that shows the whole link, never less than the bar's own.
int LinkWidth(const ctrls::LinkText& link, int least) {
  // QLabel's default indent is -1, which must not shorten the link.
  const int indent = std::max(0, link.indent());
  // With no indent and a least width of 70, a text 60 wide gives 70 and a text 90 wide gives 94.
  return std::max(least, link.fontMetrics().horizontalAdvance(link.text()) + indent + 4);
}

}  // namespace

MainPanelBottom::MainPanelBottom(MainWndClient& client, QWidget& panel) : client_(client) {
  // Qt deletes a parent's children, but these are members, so this object has to be destroyed
  // before the panel.
  for (QWidget* child : std::initializer_list<QWidget*>{&suggestion_, &find_friends_}) {
    child->setParent(&panel);
  }
  suggestion_.setText(Tr("May know"));
  find_friends_.setText(Tr("Find friends"));
  find_friends_.SetImage(appdata::ApplicationRes().Get("icon_online"), kIconSpacing);
  suggestion_.WhenClick = [this] {
    jwbase::StatConfig().Add("100125", 1);
    client_.OpenWebPage(jwbase::GetServiceSettings().friend_suggestion_page);
  };
  find_friends_.WhenClick = [this] {
    jwbase::StatConfig().Add("100126", 1);
    client_.OpenWebPage(jwbase::GetServiceSettings().people_browse_page);
  };
  skin::ApplySkin<ctrls::StaticText>(&suggestion_, "main_bottombutton1");
  skin::ApplySkin<ctrls::StaticText>(&find_friends_, "main_bottombutton2");

  struct Bar {
    const char* stat;
    std::function<void()> action;
  };
  // An entry's position is its BarButton value, and the skin keys below run in the same order, so
  // a reordering has to touch all three.
  const std::array<Bar, 4> bar{{
      {"100195",
       [this] {
         client_.OpenWebPage("https://" + jwbase::GetServiceSettings().web_host + "/messages");
       }},
      {"100194", [this] { client_.ShowNotePad(); }},
      {"100192", [this] { client_.OpenHomePage(); }},
      {"100193", [this] { client_.RunShareTest(); }},
  }};
  const char* keys[] = {"main_soundbtn0", "main_bookbtn0", "main_homepage", "main_musicfm"};
  for (size_t i = 0; i < bar.size(); ++i) {
    ctrls::ClickStatButton<ctrls::Button>& button = bar_[i];
    button.setParent(&panel);
    button.hide();
    button.setFocusPolicy(Qt::NoFocus);
    button.SetStatName(bar[i].stat);
    // The action is copied because `bar` ends with the constructor; the button can be held by
    // reference since the array never moves it.
    button.WhenAction = [&button, action = bar[i].action] {
      jwbase::StatConfig().Add(button.stat_name(), 1);
      action();
    };
    skin::ApplySkin<ctrls::Button>(&button, keys[i]);
  }
}

void MainPanelBottom::Layout(int height) {
  // The links are 20 high and end 6 above the panel's edge: a height of 600 puts them at 574.
  const int top = height - 6 - 20;
  suggestion_.setGeometry(81, top, LinkWidth(suggestion_, 70), 20);
  find_friends_.setGeometry(168, top, LinkWidth(find_friends_, 58), 20);
}

void MainPanelBottom::OnBuddyApplyCount(int count) {
  if (count < 0) {
    return;
  }
  // The look by the count's digits: none, one, two, more than two.
  const int digits = count == 0 ? 0 : count <= 9 ? 1 : count <= 99 ? 2 : 3;
  // A count of 7 gives "7" and look 1, 42 gives "42" and look 2, 120 gives "99+" and look 3.
  const QString text = count == 0 ? QString() : count > 99 ? QStringLiteral("99+")
                                                           : QString::number(count);
  ctrls::Button& messages = bar_[kMessages];
  ctrls::Button& note_pad = bar_[kNotePad];
  messages.setText(text);
  skin::ApplySkin<ctrls::Button>(&messages, "main_soundbtn" + std::to_string(digits));
  skin::ApplySkin<ctrls::Button>(&note_pad, "main_bookbtn" + std::to_string(digits));
  ctrls::Button& share = bar_[kShareTest];
  // Done after the skins, which may resize the note pad. right() is the last pixel inside, so the
  // 1 steps past it and the 3 is the gap.
  share.move(note_pad.geometry().right() + 1 + 3, share.y());
}

}  // namespace jwtalk
