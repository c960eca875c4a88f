#pragma once

#include "skin/framework_styles.h"

#include <QMenuBar>
#include <QToolBar>

namespace ctrls {

// The menu bar of a skinned window: the bar paints the menu-bar style's "look" and each top
// item its "topitem" look (0 normal, 1 hovered, 2 open) with the matching text colour; the
// standard record paints the platform's bar. Its menus paint with the application's menu
// style. UI thread.
class MenuBar : public QMenuBar {
 public:
  using Style = skin::MenuBarStyle;
  explicit MenuBar(QWidget* parent = nullptr);

  // Null: the standard style. Not owned; it must outlive the control. Lays out and repaints.
  void SetStyle(const Style* style);
  [[nodiscard]] const Style& bar_style() const { return *style_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const Style* style_;
};

// The tool bar of a skinned window: the bar paints the tool-bar style's "look" (else its
// "arealook"), and its
// buttons the looks of the style's button style (0 normal, 1 hovered, 2 pushed, 3 disabled,
// 4 checked, 5 checked and hovered), at least the style's least button size. UI thread.
class ToolBar : public QToolBar {
 public:
  using Style = skin::ToolBarStyle;
  explicit ToolBar(QWidget* parent = nullptr);
  ~ToolBar() override;

  // Null: the standard style. Not owned; it must outlive the control. Repaints.
  void SetStyle(const Style* style);
  [[nodiscard]] const Style& bar_style() const { return *style_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void actionEvent(QActionEvent* event) override;

 private:
  class ButtonPainter;
  void DressButtons();

  const Style* style_;
  ButtonPainter* painter_;  // owned as a QObject child
};

}  // namespace ctrls
