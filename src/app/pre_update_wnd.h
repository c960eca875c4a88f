#pragma once

#include "ctrls/anim_ctrls.h"
#include "ctrls/nc_window.h"
#include "ctrls/static_text.h"

namespace jwtalk {

class DBUpdater;

// The small skinned window in the screen's bottom-right corner that shows the upgrade of the
// accounts' databases: a line "正在更新本地数据库(i/n)" and a bar. It follows the updater's
// count and steps and deletes itself half a second after the last step (or when closed); the
// updater's callbacks then find it gone and do nothing. Made with new; UI thread.
class PreUpdateWnd final : public ctrls::NcWindow {
 public:
  explicit PreUpdateWnd(DBUpdater& updater);

  // Opens the window (once) at the bottom-right corner of the screen's work area, on top.
  void Popup();
  void SetTotal(int count);
  void Step(int index);

  [[nodiscard]] const ctrls::StaticText& text() const { return text_; }
  [[nodiscard]] const ctrls::ProgressCtrl& bar() const { return bar_; }

 private:
  ctrls::StaticText text_;
  int count_ = 0;
  ctrls::ProgressCtrl bar_;
};

}  // namespace jwtalk
