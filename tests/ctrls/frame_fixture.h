#pragma once

#include "ctrls/nc_frame.h"

namespace ctrls_test {

// The frame of the fixture skin (tests/fixtures/ctrls/frame_bg.png): a blue caption band over
// a light body with a soft edge, skinned (no system frame), with `shadow` layers.
[[nodiscard]] ctrls::NcCtrlBase::Style FixtureFrameStyle(int shadow);

}  // namespace ctrls_test
