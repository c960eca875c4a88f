#pragma once

#include "ctrls/static_text.h"

#include <QString>

namespace jwtalk {

// A status line that shows a message for a while, then its standing text again. UI thread.
class StaticBar final : public ctrls::StaticText {
 public:
  explicit StaticBar(QWidget* parent = nullptr);
  ~StaticBar() override;

  // Shows `text` now and the standing text `ms` milliseconds later; a later message replaces
  // this one and its time.
  void ShowFor(const QString& text, int ms);
  void SetStandingText(const QString& text);
  [[nodiscard]] const QString& standing_text() const { return standing_; }

 private:
  QString standing_;
};

}  // namespace jwtalk
