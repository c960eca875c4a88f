#pragma once

#include "ctrls/menu_bar.h"

#include <QToolButton>

#include <functional>

namespace jwtalk {

// A button of the compact tool bar: 20 by 20 while the bar shows no labels; with labels as
// wide as the label needs and still 20 high. UI thread.
class TinyButton final : public QToolButton {
 public:
  static constexpr int kSide = 20;
  explicit TinyButton(QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

  // Runs on every click.
  std::function<void()> WhenAction;
};

// The compact tool bar over the chat input: 1 pixel of margin across the bar, none at the two
// ends, no gap between its items and never a second row. Its buttons are TinyButtons, painted
// with the bar's skin style. UI thread.
class TinyBar : public ctrls::ToolBar {
 public:
  static constexpr int kAcross = 1;  // the margin above and below the buttons
  explicit TinyBar(QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

  // Appends a new button that runs `callback` when clicked; the bar owns it.
  TinyButton& AddItem(std::function<void()> callback);

 private:
  class Metrics;
  Metrics* metrics_;  // owned as a QObject child
};

}  // namespace jwtalk
