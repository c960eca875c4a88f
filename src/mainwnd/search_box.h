#pragma once

#include "ctrls/button.h"
#include "ctrls/mixins.h"
#include "mainwnd/search_edit.h"

namespace contacts {
class ItemTree;
}  // namespace contacts

namespace jwtalk {

// A search box of the main panel: its keys reach a callback before the edit sees them, and the
// time the user is active in it counts under a statistic.
using SearchBox = ctrls::KeyCallbackCtrl<ctrls::TimeAccumulateUserEvent<SearchEdit>>;

// What both boxes share: the tooltip, the statistic "stat.<stat_id>" of the active time, the
// clear button inside the box (hidden, never focused, running `clear`) and the skin bindings.
void SetUpSearchBox(SearchBox& box, ctrls::Button& clear_button, const char* stat_id,
                    std::function<void()> clear);

// The clear button shows exactly while the box holds text (blanks are none).
void SyncClearButton(const SearchEdit& box, ctrls::Button& clear_button);

// Enter in a box: the list below takes the focus, its cursor on the first row unless it is on
// a row already; nothing while the list is empty.
void FocusListFromBox(contacts::ItemTree& list);

}  // namespace jwtalk
