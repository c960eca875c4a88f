#pragma once

#include "ctrls/mixins.h"
#include "ctrls/tabs_ctrl.h"

namespace ctrls {

// A button and a tab control that keep their owner's statistics key. The owner counts the
// clicks (`stat_name()` is the counter's name); the controls record nothing themselves.
template <class T>
class ClickStatButton : public ClickStatCtrl<T> {
 public:
  using ClickStatCtrl<T>::ClickStatCtrl;
};

class ClickStatTab : public ClickStatCtrl<TabsCtrl> {
 public:
  using ClickStatCtrl<TabsCtrl>::ClickStatCtrl;
};

}  // namespace ctrls
