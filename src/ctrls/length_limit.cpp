/*
 * Serves text input with a length limit through three helpers that share no state: one judges a
 * key press, one cuts a text to a number of UTF-16 units and one trims its ends.
 */
#include "ctrls/length_limit.h"

#include "ui/key_codes.h"

#include <QKeyEvent>

namespace ctrls {

bool KeyAddsNoText(const QKeyEvent& event) {
  using namespace ui;
  const uint32_t key = FrameworkKeysOf(event).key;
  const uint32_t base = key & ~K_MODIFIERS;
  const uint32_t modifiers = key & K_MODIFIERS;
  // Modifiers are compared as whole combinations: Ctrl+Shift+Left passes, while Ctrl+Up does not.
  switch (base) {
    case K_PAGEUP:
    case K_PAGEDOWN:
    case K_END:
    case K_HOME:
    case K_LEFT:
    case K_RIGHT:
      return modifiers == 0 || modifiers == K_SHIFT || modifiers == K_CTRL ||
             modifiers == (K_CTRL | K_SHIFT);
    case K_UP:
    case K_DOWN:
      return modifiers == 0 || modifiers == K_SHIFT;
    case K_BACKSPACE:
      return modifiers == 0 || modifiers == K_SHIFT || modifiers == K_CTRL;
    case K_DELETE:
      return modifiers == 0 || modifiers == K_CTRL;
    default:
      return false;
  }
}

QString CutToUnits(const QString& text, int units) {
  // A negative count means no limit; zero gives an empty text.
  if (units < 0 || text.size() <= units) {
    return text;
  }
  // A cut between the halves of a pair leaves the pair out.
  const int end = units > 0 && text.at(units - 1).isHighSurrogate() ? units - 1 : units;
  return text.left(end);
}

std::string TrimWhiteSpace(const std::string& text) {
  constexpr const char* kWhiteSpace = " \t\n\v\f\r";
  const size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string::npos) return {};
  // For " ab " the bounds are 1 and 2, so the length is 2 - 1 + 1 = 2.
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

}  // namespace ctrls
