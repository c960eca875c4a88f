#pragma once

#include "ctrls/button.h"
#include "ctrls/mixins.h"
#include "mainwnd/signature_edits.h"

#include <QWidget>

#include <cstdint>
#include <functional>

namespace jwtalk {

// The main panel's small panel for posting a status to the user's own feed: a status editor, a
// "Post" button and a skinned background. The owner shows it with Show, which watches the focus
// every 100 ms: once neither the panel nor a child holds it, the panel cancels. Escape (with any
// modifier) cancels as well; Enter, Up and Down do nothing in it. UI thread.
class PubStatusPanel : public QWidget {
 public:
  static constexpr int kFocusWatchMs = 100;

  explicit PubStatusPanel(QWidget* parent = nullptr);
  ~PubStatusPanel() override;

  std::function<void()> WhenPost;
  std::function<void()> WhenCancel;

  // Shows the panel, starts the focus watch and gives the editor the focus.
  void Show();
  // Stops the focus watch and runs WhenCancel.
  void Cancel();
  void OnFocusWatch();
  void OnEditKey(uint32_t key);

  [[nodiscard]] ctrls::EditKeyMouseCallBack<SignatureEdits>& edit() { return edit_; }
  [[nodiscard]] ctrls::Button& post_button() { return post_; }
  [[nodiscard]] bool focus_watched() const { return watching_; }

 private:
  void StopFocusWatch();

  ctrls::Button background_;
  ctrls::Button post_;
  ctrls::EditKeyMouseCallBack<SignatureEdits> edit_;
  bool watching_ = false;
};

}  // namespace jwtalk
