#pragma once

#include <QColor>
#include <QImage>

#include <functional>
#include <vector>

namespace skin {

// The colouriser's entry points as the skin store sees them. The colouriser itself belongs
// to the control library, which is built on the skin; it installs its two functions here.
// While none is installed, colours and images come back unchanged (the neutral colourisation);
// the null colour always does.
// UI thread.
struct ColorizeFunctions {
  std::function<QColor(const QColor&)> color;
  std::function<QImage(const QImage&)> image;
};
[[nodiscard]] ColorizeFunctions& GetColorizeFunctions();

[[nodiscard]] QColor ColorizeColor(const QColor& color);
[[nodiscard]] QImage ColorizeImage(const QImage& image);

// A process-wide list of callbacks, run in order; created empty on first use.
using CallbackList = std::vector<std::function<void()>>;
void RunCallbacks(const CallbackList& callbacks);

// The colouriser's two notification lists: after a change of the colourisation and after
// each step of its animation.
[[nodiscard]] CallbackList& WhenColorizeChanged();
[[nodiscard]] CallbackList& WhenColorizeAnimated();

}  // namespace skin
