#pragma once

#include "ctrls/colorize.h"
#include "net/sigslot.h"

#include <QColor>
#include <QImage>

namespace jwtalk {
class UserConfigManager;
}

namespace skin {

class UserSkinManager;

// The built-in skin's own colour, the first preset: choosing it leaves the skin uncoloured.
inline const QColor kBuiltInSkinColor{8, 149, 216};

// The colourisation that turns the built-in skin's colour into `base`: the hue shifted, the
// saturation scaled and the intensity moved by what separates the two. No colourisation for
// the built-in colour and for no colour.
[[nodiscard]] ctrls::Colorization ColorizationFor(const QColor& base, const QImage& texture);

// Makes it the current colourisation and dresses every bound control again.
void ApplyColorization(const QColor& base, const QImage& texture);

// Brings the skin manager's current skin to the whole client (its colour, and a picture skin's
// picture as the texture of the windows' top) and keeps the choice in the account's settings
// ("skin.color2", "skin.local_id"), from which Restore brings it back. UI thread.
class SkinChoice : public sigslot::has_slots<> {
 public:
  explicit SkinChoice(UserSkinManager& manager);

  // The account's saved choice becomes the manager's current skin. Without a user the
  // built-in look returns.
  void Restore(jwtalk::UserConfigManager* config);

 private:
  void OnColor(QColor color);
  void OnImage(int id);

  UserSkinManager& manager_;
  jwtalk::UserConfigManager* config_ = nullptr;
};

}  // namespace skin
