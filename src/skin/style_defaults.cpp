#include "skin/ctrl_styles.h"
#include "skin/framework_styles.h"

#include <QGuiApplication>

namespace skin {

QFont StandardFont() {
  return QGuiApplication::instance() != nullptr ? QGuiApplication::font() : QFont();
}

namespace {

// The standard record of a style type: built once on first use, with the standard font where
// the record has one.
template <class Style>
const Style& StandardStyle() {
  static const Style style = [] {
    Style built;
    if constexpr (requires { built.font; }) {
      built.font = StandardFont();
    }
    return built;
  }();
  return style;
}

}  // namespace

const SeparatorCtrlStyle& SeparatorCtrlStyle::StyleDefault() {
  return StandardStyle<SeparatorCtrlStyle>();
}
const ButtonStyle& ButtonStyle::StyleNormal() { return StandardStyle<ButtonStyle>(); }
const ToolButtonStyle& ToolButtonStyle::StyleDefault() { return StandardStyle<ToolButtonStyle>(); }
const EditFieldStyle& EditFieldStyle::StyleDefault() { return StandardStyle<EditFieldStyle>(); }
const MultiButtonStyle& MultiButtonStyle::StyleDefault() {
  return StandardStyle<MultiButtonStyle>();
}
const SwitchStyle& SwitchStyle::StyleDefault() { return StandardStyle<SwitchStyle>(); }
const SplitterFrameStyle& SplitterFrameStyle::StyleDefault() {
  return StandardStyle<SplitterFrameStyle>();
}
const MenuBarStyle& MenuBarStyle::StyleDefault() { return StandardStyle<MenuBarStyle>(); }
const ToolBarStyle& ToolBarStyle::StyleDefault() { return StandardStyle<ToolBarStyle>(); }
const ScrollBarStyle& ScrollBarStyle::StyleDefault() { return StandardStyle<ScrollBarStyle>(); }
const TextStyle& TextStyle::StyleDefault() { return StandardStyle<TextStyle>(); }
const ProgressCtrlStyle& ProgressCtrlStyle::StyleDefault() {
  return StandardStyle<ProgressCtrlStyle>();
}
const NcCtrlBaseStyle& NcCtrlBaseStyle::StyleDefault() { return StandardStyle<NcCtrlBaseStyle>(); }
const OptionStyle& OptionStyle::StyleDefault() { return StandardStyle<OptionStyle>(); }
const TabsCtrlStyle& TabsCtrlStyle::StyleDefault() { return StandardStyle<TabsCtrlStyle>(); }

}  // namespace skin
