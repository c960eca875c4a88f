#pragma once

#include <optional>

namespace ctrls {

// Whether a compositing manager runs on the display, so that a window may show translucent
// pixels. Asked when a window is created; false without an X11 display (offscreen tests).
[[nodiscard]] bool CompositorActive();
// Tests decide it themselves; nullopt asks the display again.
void SetCompositorForTesting(std::optional<bool> active);

}  // namespace ctrls
