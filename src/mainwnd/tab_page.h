#pragma once

#include "ctrls/tabs_ctrl.h"

namespace jwtalk {

// Makes `page` the tab's page: it fills the tab control's page area while the tab is current.
void AddTabPage(ctrls::TabsCtrl& tabs, ctrls::TabsBase::Tab& tab, QWidget& page);

}  // namespace jwtalk
