#pragma once

#include "ctrls/mixins.h"
#include "mainwnd/signature_edits.h"

namespace jwtalk {

// The status windows' editor: its length, and with it its limit, is the status measure (a web
// address counts 12, an ASCII character a half), not UTF-16 units.
class StatusEditCtrl : public SignatureEdits {
 public:
  using SignatureEdits::SignatureEdits;

  using SignatureEdits::GetTextLength;
  [[nodiscard]] int GetTextLength(const QString& text) const override;
};

// The editor as the windows hold it: focus changes, Enter, every other key and left releases
// reported; plain Enter, Up and Down never reach the text.
using StatusEditor = ctrls::EditKeyMouseCallBack<StatusEditCtrl>;

}  // namespace jwtalk
