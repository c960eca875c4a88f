#include "chat/tiny_bar.h"

#include <QLayout>
#include <QProxyStyle>

namespace jwtalk {

// The bar's own measures: no item margin, frame, gap or handle; the one pixel across is the
// bar's contents margin.
class TinyBar::Metrics final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    switch (metric) {
      case PM_ToolBarItemMargin:
      case PM_ToolBarFrameWidth:
      case PM_ToolBarItemSpacing:
      case PM_ToolBarHandleExtent:
        return 0;
      default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

TinyButton::TinyButton(QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
  connect(this, &QToolButton::clicked, this, [this] {
    if (WhenAction) WhenAction();
  });
}

QSize TinyButton::sizeHint() const { return minimumSizeHint(); }

QSize TinyButton::minimumSizeHint() const {
  if (toolButtonStyle() == Qt::ToolButtonIconOnly) {
    return {kSide, kSide};
  }
  // The tool button's own minimum is its size hint.
  return {QToolButton::sizeHint().width(), kSide};
}

TinyBar::TinyBar(QWidget* parent) : ctrls::ToolBar(parent), metrics_(new Metrics) {
  metrics_->setParent(this);
  setStyle(metrics_);
  setMovable(false);
  setFloatable(false);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  // (After the style: a style change resets the layout's margins from its metrics.)
  layout()->setContentsMargins(0, 0, 0, 0);
}

// The plain tool bar keeps 2 across and 3 at the ends; this one 1 across and none at the
// ends. The layout centres its row across the bar, so the pixel goes on the height.
QSize TinyBar::sizeHint() const { return ctrls::ToolBar::sizeHint() + QSize(0, 2 * kAcross); }

QSize TinyBar::minimumSizeHint() const {
  return ctrls::ToolBar::minimumSizeHint() + QSize(0, 2 * kAcross);
}

TinyButton& TinyBar::AddItem(std::function<void()> callback) {
  auto* button = new TinyButton(this);
  button->WhenAction = std::move(callback);
  button->setToolButtonStyle(toolButtonStyle());
  button->setIconSize(iconSize());
  addWidget(button);
  return *button;
}

}  // namespace jwtalk
