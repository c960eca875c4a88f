#pragma once

#include <QString>

#include <cstdint>
#include <string>

class QKeyEvent;

namespace ctrls {

// What the status editors let through once their text has reached its length limit: moving the
// caret (PageUp, PageDown, End, Home and the arrows, with or without Shift; Ctrl with PageUp,
// PageDown, End, Home, Left or Right, with or without Shift) and deleting (Backspace with or
// without Shift or Ctrl, Delete with or without Ctrl). Every other key would add text.
[[nodiscard]] bool KeyAddsNoText(const QKeyEvent& event);

// The first `units` UTF-16 units of `text`; a surrogate pair that the cut would split goes
// whole, so no half of a character is ever left.
[[nodiscard]] QString CutToUnits(const QString& text, int units);

// The status text as accepted: without blanks, tabs, line feeds, vertical tabs, form feeds and
// carriage returns at either end.
[[nodiscard]] std::string TrimWhiteSpace(const std::string& text);

}  // namespace ctrls
