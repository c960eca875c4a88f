#pragma once

#include "contacts/status_display.h"
#include "ctrls/user_image.h"

#include <functional>

namespace contacts {

// The rich status beside a buddy's name, in the row's small grey type. The row sets its text
// and lays it out.
class RichStatusCtrl : public StatusDisplay {
 public:
  using StatusDisplay::StatusDisplay;

 protected:
  void DecorateQtf(std::string& qtf) const override;
};

// The VIP badge of a buddy row; a click runs WhenAction (the social network's home page).
class BuddyVipMark : public jwtalk::SmallVipMark {
 public:
  explicit BuddyVipMark(QWidget* parent);
};

}  // namespace contacts
