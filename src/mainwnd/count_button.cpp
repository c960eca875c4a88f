/*
 * Swaps a button between two skins as its count changes. ShowSeen leaves shown_count_ alone: after
 * a look at 3, a repeated 3 keeps the normal look and 4 turns it red.
 */
#include "mainwnd/count_button.h"

#include "skin/bind/skin_items.h"

namespace jwtalk {

CountButton::CountButton(std::string normal_key, std::string red_key)
    : normal_key_(std::move(normal_key)), red_key_(std::move(red_key)) {
  setFocusPolicy(Qt::NoFocus);
  skin::ApplySkin<ctrls::Button>(this, normal_key_);
}

void CountButton::OnCount(int count) {
  if (count == shown_count_) {
    return;
  }
  skin::ApplySkin<ctrls::Button>(this, count != 0 ? red_key_ : normal_key_);
  shown_count_ = count;
}

void CountButton::ShowSeen() { skin::ApplySkin<ctrls::Button>(this, normal_key_); }

}  // namespace jwtalk
