/*
 * Builds the column of page buttons from a fixed table and keeps one of them marked as selected. A
 * click goes through Select, which swaps the looks of the old and the new button, records the
 * number and then tells the owner through WhenSelect. Fill has to run first, since Select checks a
 * number against the buttons made so far.
 */
#include "mainwnd/button_list.h"

#include "appdata/image_lists.h"
#include "mainwnd/settings_layout.h"
#include "skin/bind/skin_items.h"

#include <array>

namespace jwtalk {
namespace {

struct PageButton {
  const char* icon;
  const char* label;
};
constexpr std::array<PageButton, 4> kPageButtons{{{"icon_basic", " General"},
                                                  {"icon_sound", " Sound/Hotkey"},
                                                  {"icon_network", " Network Connection"},
                                                  {"icon_notify", " Notification/State"}}};

constexpr int kFirstTop = 9;

}  // namespace

ButtonList::ButtonList(int button_width, int button_height, QWidget* parent)
    : QWidget(parent), button_width_(button_width), button_height_(button_height) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::StrongFocus);
}

ButtonList::~ButtonList() = default;

void ButtonList::Fill() {
  for (size_t i = 0; i < kPageButtons.size(); ++i) {
    auto button = std::make_unique<ctrls::ImageButton>(this);
    button->left_image = appdata::ConfigRes().Get(kPageButtons[i].icon);
    button->setText(SettingsText(kPageButtons[i].label));
    const int n = static_cast<int>(i);
    button->WhenAction = [this, n] { Select(n); };
    skin::ApplySkin<ctrls::Button>(button.get(), "btnlist_button");
    // Button 2 with a height of 30 gets 2 * 30 + 9 = 69 as its top.
    PlaceSettingsCtrls({{button.get(), LeftWidth(0, button_width_),
                         TopHeight(n * button_height_ + kFirstTop, button_height_)}},
                       size());
    buttons_.push_back(std::move(button));
  }
}

void ButtonList::Select(int n) {
  if (n == selected_ || n < 0 || n >= count()) {
    return;
  }
  if (selected_ >= 0) {
    skin::ApplySkin<ctrls::Button>(&button(selected_), "btnlist_button");
  }
  skin::ApplySkin<ctrls::Button>(&button(n), "btnlist_button_selected");
  // Recorded before the callback, so that a WhenSelect handler that calls Select with the same
  // number returns at the first test instead of recursing.
  selected_ = n;
  if (WhenSelect) {
    WhenSelect(n);
  }
}

}  // namespace jwtalk
