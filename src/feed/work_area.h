#pragma once

#include <QRect>

class QWidget;

namespace jwtalk {

// The work area (the screen less the panels) of the screen that shows `widget`, else of the
// primary screen; empty without a screen.
[[nodiscard]] QRect WorkAreaOf(const QWidget& widget);

}  // namespace jwtalk
