#pragma once

#include "ctrls/config_ctrls.h"
#include "ctrls/face_select.h"
#include "ctrls/static_text.h"
#include "ctrls/text_labels.h"

#include <functional>

namespace jwtalk {

class UserConfigManager;

// The emoticon picker of the feed reply editor: the face grid with, below it, the user's
// "add the reply signature" option, the signature text and a link to edit it. UI thread.
class FaceSelectWithReplySig : public FaceSelect {
 public:
  // `config` is the signed-in user's settings, which outlive the picker.
  explicit FaceSelectWithReplySig(UserConfigManager& config, QWidget* owner = nullptr);

  // Shows the stored state of the user's option again.
  void ReloadOption();
  void SetSignature(const QString& text) { label_.setText(text); }
  [[nodiscard]] QSize sizeHint() const override;

  [[nodiscard]] ctrls::ConfigOption& option() { return option_; }
  [[nodiscard]] ctrls::StaticText& label() { return label_; }
  [[nodiscard]] ctrls::LinkText& edit_link() { return edit_; }

  std::function<void()> WhenEditSignature;

 private:
  ctrls::StaticText label_{this};
  ctrls::ConfigOption option_{this};
  ctrls::LinkText edit_{this};
  UserConfigManager& config_;
};

}  // namespace jwtalk
