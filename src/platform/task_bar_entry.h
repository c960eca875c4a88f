#pragma once

namespace platform {

// Asks the window manager to give the unmapped top-level X11 window `window` no task-bar entry:
// _NET_WM_STATE_SKIP_TASKBAR joins its _NET_WM_STATE property, which the window manager reads
// when the window is mapped and drops when it is withdrawn, so call this before each show. Qt
// keeps the states it finds there when it maps the window. False without an X11 display, when
// the window is not there or when it is mapped. UI thread.
bool SkipTaskBar(unsigned long window);

}  // namespace platform
