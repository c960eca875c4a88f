/*
 * Gives a contact row's rich status its small grey type and its VIP badge a skin.
 */
#include "contacts/buddy_row_ctrls.h"

#include "skin/bind/skin_items.h"

namespace contacts {

void RichStatusCtrl::DecorateQtf(std::string& qtf) const { qtf = "[@(144)+78G;b84 " + qtf + "]"; }

BuddyVipMark::BuddyVipMark(QWidget* parent) : jwtalk::SmallVipMark(parent) {
  skin::ApplySkin<ctrls::Button>(this, "button_vip");
}

}  // namespace contacts
