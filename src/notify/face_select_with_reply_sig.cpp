#include "notify/face_select_with_reply_sig.h"

#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "ctrls/skin_binder.h"
#include "skin/data_loader.h"
#include "ui/ctrl_pos.h"

#include <algorithm>

namespace jwtalk {
namespace {

constexpr int kOptionRow = 18;  // the room the option row adds below the grid
constexpr int kOptionWidth = 100;
constexpr int kLabelRight = 248;  // the signature text ends here, clear of the edit link

}  // namespace

FaceSelectWithReplySig::FaceSelectWithReplySig(UserConfigManager& config, QWidget* owner)
    : FaceSelect(owner), config_(config) {
  option_.setText(QString::fromStdString(appdata::Translate("Add reply signature")));
  edit_.setText(QString::fromStdString(appdata::Translate("Edit")));
  edit_.WhenClick = [this] {
    if (WhenEditSignature) WhenEditSignature();
  };
  ctrls::BindOptionSkin(option_, "Option");
  // A longer translation of the option's label pushes the signature text to the right.
  const int option_width = std::max(kOptionWidth, option_.sizeHint().width());
  ui::Pos(option_).LeftPos(4, option_width).BottomPos(4, 16);
  ui::Pos(label_).LeftPos(8 + option_width, kLabelRight - 8 - option_width).BottomPos(4, 16);
  ui::Pos(edit_).RightPos(14, 24).BottomPos(4, 16);
  edit_.SetStyle(&jwbase::GetDataLoader().GetOnce<skin::TextStyle>("feed_reply_link"));

  // The option is the signed-in user's "sig.enable", stored as soon as it is toggled.
  option_.store = &jwbase::UserConfig();
  option_.key = config_.MakeKey("sig.enable");
  option_.WhenChange = [this] { option_.Store(); };
  ReloadOption();
}

void FaceSelectWithReplySig::ReloadOption() {
  // Reading through the user's settings stores the key's default for a user who lacks it.
  (void)config_.GetBool("sig.enable");
  option_.Load();
}

QSize FaceSelectWithReplySig::sizeHint() const {
  return FaceSelect::sizeHint() + QSize(0, kOptionRow);
}

}  // namespace jwtalk
