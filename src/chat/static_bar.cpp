/*
 * Uses a timer keyed by the object itself to put the standing text back after a temporary message.
 */
#include "chat/static_bar.h"

#include "ui/time_callback.h"

namespace jwtalk {

StaticBar::StaticBar(QWidget* parent) : ctrls::StaticText(parent) {}

// The pending callback captures this.
StaticBar::~StaticBar() { ui::KillTimeCallback(this); }

void StaticBar::ShowFor(const QString& text, int ms) {
  ui::SetTimeCallback(this, ms, [this] {
    ui::KillTimeCallback(this);
    setText(standing_);
  });
  setText(text);
}

void StaticBar::SetStandingText(const QString& text) {
  standing_ = text;
  // While a message shows, the new text waits in standing_ for the timer.
  if (!ui::ExistsTimeCallback(this)) {
    setText(standing_);
  }
}

}  // namespace jwtalk
