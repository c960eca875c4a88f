/*
 * Carries the manager's current skin into the global colourisation and the account's settings. The
 * manager's two signals lead to OnColor and OnImage, which apply the look and then save it if
 * config_ is set. Restore goes the other way, from the settings into the manager, and depends on
 * config_ being null meanwhile.
 */
#include "skin/palette/skin_choice.h"

#include "base/hsi_color.h"
#include "config/user_config_manager.h"
#include "skin/color_text.h"
#include "skin/colorize_hook.h"
#include "skin/palette/skin_database.h"
#include "skin/palette/user_skin_manager.h"

#include <cmath>
#include <map>

namespace skin {

ctrls::Colorization ColorizationFor(const QColor& base, const QImage& texture) {
  ctrls::Colorization colorization;
  colorization.texture = texture;
  // Only the texture remains for these, so a picture skin of the built-in colour still shows its
  // picture.
  if (!base.isValid() || base.rgb() == kBuiltInSkinColor.rgb()) {
    return colorization;
  }
  const jwbase::Hsi from = jwbase::ColorToHsi(kBuiltInSkinColor);
  const jwbase::Hsi to = jwbase::ColorToHsi(base);
  // Adding 1 before the remainder keeps the shift within one turn of the hue circle: a difference
  // of -0.2 becomes 0.8, and 0.3 stays 0.3.
  colorization.hue = std::fmod(to.h - from.h + 1, 1.0);
  colorization.saturation = from.s > 0 ? to.s / from.s : 1;
  // The inverse of the colouriser's relative intensity: brighter parts move toward white,
  // darker ones scale.
  colorization.intensity =
      from.i > 0.5 ? (to.i - from.i) / (1 - from.i) : (to.i - from.i) / std::max(from.i, 1e-6);
  return colorization;
}

void ApplyColorization(const QColor& base, const QImage& texture) {
  ctrls::CurrentColorization() = ColorizationFor(base, texture);
  RunCallbacks(WhenColorizeChanged());
}

SkinChoice::SkinChoice(UserSkinManager& manager) : manager_(manager) {
  manager_.CurrentColorChanged.connect(this, &SkinChoice::OnColor);
  manager_.CurrentImageChanged.connect(this, &SkinChoice::OnImage);
}

void SkinChoice::Restore(jwtalk::UserConfigManager* config) {
  config_ = nullptr;  // restoring is no new choice
  int64_t id = -1;
  std::string color_text;
  if (config != nullptr) {
    (void)config->GetUserValue("skin.local_id", id);
    (void)config->GetUserValue("skin.color2", color_text);
  }
  std::map<int32_t, SkinEntry> rows;
  // The range is checked before the id is narrowed to 32 bits. A missing or deleted row, or a
  // failed query, falls through to the saved colour.
  if (id > 0 && id <= INT32_MAX &&
      manager_.database().LoadUserSkins(
          rows, "id, type, isdelete, name, basecolor, huecolor, img, thumbnail, system_id",
          IdInCondition({static_cast<int32_t>(id)})) &&
      !rows.empty() && !rows.begin()->second.deleted) {
    manager_.SetCurrentSkin(rows.begin()->second);
  } else {
    QColor color = kBuiltInSkinColor;
    ParseColorText(color_text, color);
    manager_.SetColor(color);
  }
  // Set last, so that signals emitted during the restore write nothing back, while later choices
  // are saved.
  config_ = config;
}

void SkinChoice::OnColor(QColor color) {
  ApplyColorization(color, QImage());
  if (config_ != nullptr) {
    config_->SetUserValue("skin.color2", FormatColorText(color));
    // -1 marks a plain colour, so the next Restore does not look for a picture skin.
    config_->SetUserValue("skin.local_id", int64_t{-1});
  }
}

void SkinChoice::OnImage(int id) {
  const SkinEntry current = manager_.GetCurrentSkin();
  ApplyColorization(current.record.base_color, current.record.picture);
  if (config_ != nullptr) {
    // The colour is saved beside the id because Restore falls back to it when the skin's row is
    // gone.
    config_->SetUserValue("skin.color2", FormatColorText(current.record.base_color));
    config_->SetUserValue("skin.local_id", int64_t{id});
  }
}

}  // namespace skin
