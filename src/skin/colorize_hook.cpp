#include "skin/colorize_hook.h"

namespace skin {

ColorizeFunctions& GetColorizeFunctions() {
  static ColorizeFunctions functions;
  return functions;
}

QColor ColorizeColor(const QColor& color) {
  const auto& colorize = GetColorizeFunctions().color;
  return colorize && color.isValid() ? colorize(color) : color;  // no colour stays none
}

QImage ColorizeImage(const QImage& image) {
  const auto& colorize = GetColorizeFunctions().image;
  return colorize ? colorize(image) : image;
}

void RunCallbacks(const CallbackList& callbacks) {
  // By index: a callback may append to the list it runs from.
  for (size_t i = 0; i < callbacks.size(); ++i) {
    if (callbacks[i]) {
      callbacks[i]();
    }
  }
}

CallbackList& WhenColorizeChanged() {
  static CallbackList callbacks;
  return callbacks;
}

CallbackList& WhenColorizeAnimated() {
  static CallbackList callbacks;
  return callbacks;
}

}  // namespace skin
