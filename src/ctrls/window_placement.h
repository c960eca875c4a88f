#pragma once

class QWidget;

namespace ctrls {

// Before `window` (a top-level window of its final size, not yet shown) opens for `owner`: moves
// it to the middle of the owner's window while that is on the screen, else of the work area,
// kept inside the work area; and keeps it on top as the owner's window is kept, so that a
// top-most owner does not cover it.
void PlaceOverOwner(QWidget& window, const QWidget* owner);

// Before `window` (a top-level window, not yet shown) opens for `owner`: keeps it on top as the
// owner's window is kept, so that a top-most owner does not cover it. Without an owner, the
// window the user is working in (the active window) is the one it opens from.
void KeepAboveOwner(QWidget& window, const QWidget* owner);

}  // namespace ctrls
