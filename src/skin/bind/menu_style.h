#pragma once

#include <QProxyStyle>

namespace skin {

// The application style's stand-in for the framework's menu-bar style: every popup menu paints
// its frame, body, highlighted item, item text and separators from the standard menu-bar style
// (skin::MenuBarStyle::StyleDefault(), which the skin's "Menu" item fills). Whatever that style
// leaves null is painted by the platform style below.
class MenuProxyStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override;
};

// Makes MenuProxyStyle the application's style. Once, at start-up, before the skin's colours
// are applied (a new style brings its own palette). Needs a QApplication; UI thread.
void InstallMenuStyle();

}  // namespace skin
