#pragma once

#include <functional>

namespace ctrls {
class Button;
}

namespace jwtalk {

// The settings button of the panels before log-in: skin key "main_setup_btn", a tooltip, and
// a gear for a label while the skin gives it neither picture nor label.
void SetUpSettingsButton(ctrls::Button& button, std::function<void()> action);

}  // namespace jwtalk
