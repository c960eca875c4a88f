#include "appdata/text_colors_and_menu.h"

#include "skin/data_loader.h"
#include "skin/framework_colors.h"
#include "skin/framework_styles.h"

#include <QApplication>
#include <QPalette>

namespace appdata {

void ApplyTextColorsAndMenuStyle() {
  QPalette palette = QApplication::palette();
  // Disabled texts keep their own, paler colour: a control that does not react looks so.
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, role, QColor(51, 51, 51));
    }
  }
  palette.setColor(QPalette::All, QPalette::Highlight, QColor(60, 89, 152));
  QApplication::setPalette(palette);
  // Members the skin leaves out keep their values; whether anything was found does not matter.
  jwbase::GetDataLoader().Parse("Menu", skin::MenuBarStyle::StyleDefaultWrite());
}

void InstallTextColorsAndMenuStyle() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  skin::WhenSkinColorsApplied().push_back(ApplyTextColorsAndMenuStyle);
}

}  // namespace appdata
