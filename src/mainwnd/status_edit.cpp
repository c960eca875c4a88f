/*
 * Measures the editor's text by the status rules, from its UTF-8 form.
 */
#include "mainwnd/status_edit.h"

#include "mainwnd/status_text.h"

namespace jwtalk {

int StatusEditCtrl::GetTextLength(const QString& text) const {
  return MeasureStatusText(text.toStdString());
}

}  // namespace jwtalk
