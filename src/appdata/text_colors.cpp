/*
 * Overwrites three text roles and the highlight in the application palette, keeping its other
 * colours, and can append that step to the skin's colour callbacks.
 */
#include "appdata/text_colors.h"

#include "skin/framework_colors.h"

#include <QApplication>
#include <QPalette>

namespace appdata {

void ApplyTextColors() {
  QPalette palette = QApplication::palette();
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
    palette.setColor(QPalette::All, role, QColor(51, 51, 51));
  }
  palette.setColor(QPalette::All, QPalette::Highlight, QColor(60, 89, 152));
  QApplication::setPalette(palette);
}

void InstallTextColors() {
  static bool installed = false;
  // A second call would append the callback again.
  if (installed) return;
  installed = true;
  skin::WhenSkinColorsApplied().push_back(ApplyTextColors);
}

}  // namespace appdata
