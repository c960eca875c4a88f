/*
 * Draws a menu bar and a tool bar with the looks of a Style and leaves the drawing to Qt where the
 * deciding looks are null. Both bars keep a pointer to the style, not a copy, so a style passed to
 * SetStyle must outlive its use by the bar; null selects the default one. The tool bar paints its
 * own background, while its buttons are drawn by ButtonPainter, a proxy style that DressButtons
 * sets on each of them and that reads the bar's current style whenever it draws.
 */
#include "ctrls/menu_bar.h"

#include "ctrls/look_painter.h"

#include <QActionEvent>
#include <QPainter>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>

namespace ctrls {
namespace {

bool IsStandard(const ui::Look& look) { return look.IsNull(); }

}  // namespace

MenuBar::MenuBar(QWidget* parent) : QMenuBar(parent), style_(&Style::StyleDefault()) {
  // A native menu bar is drawn by the platform and would bypass paintEvent.
  setNativeMenuBar(false);
}

void MenuBar::SetStyle(const Style* style) {
  style_ = style != nullptr ? style : &Style::StyleDefault();
  updateGeometry();
  update();
}

void MenuBar::paintEvent(QPaintEvent* event) {
  const Style& s = *style_;
  // One look that is set among these three switches the whole bar to its own painting; a null look
  // then paints nothing for its part.
  if (IsStandard(s.look) && IsStandard(s.topitem[0]) && IsStandard(s.topitem[1])) {
    QMenuBar::paintEvent(event);
    return;
  }
  QPainter painter(this);
  PaintLook(painter, rect(), s.look);
  for (QAction* action : actions()) {
    const QRect r = actionGeometry(action);
    if (r.isEmpty() || !action->isVisible()) continue;
    // State 2 is an active action whose menu is open, 1 an active one without an open menu and 0
    // the rest.
    const int state = action == activeAction() ? (activeAction()->menu() != nullptr &&
                                                          activeAction()->menu()->isVisible()
                                                      ? 2
                                                      : 1)
                                               : 0;
    PaintLook(painter, r, s.topitem[static_cast<size_t>(state)]);
    const QColor ink = s.topitemtext[static_cast<size_t>(state)];
    // An invalid colour means that the style sets none, and the palette decides.
    painter.setPen(ink.isValid() ? ink : palette().color(QPalette::ButtonText));
    painter.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, action->text());
  }
}

// The buttons of one tool bar paint the looks of its button style.
class ToolBar::ButtonPainter final : public QProxyStyle {
 public:
  explicit ButtonPainter(ToolBar& bar) : bar_(bar) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    const auto& looks = bar_.style_->buttonstyle.look;
    // The look of the idle state decides for the other states too: if it is null, Qt draws the
    // button in each of them.
    if (element == PE_PanelButtonTool && !IsStandard(looks[0])) {
      PaintLook(*painter, option->rect, looks[static_cast<size_t>(StateOf(*option))]);
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    const auto& looks = bar_.style_->buttonstyle.look;
    if (control != CC_ToolButton || tool == nullptr || IsStandard(looks[0])) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    const int state = StateOf(*option);
    PaintLook(*painter, option->rect, looks[static_cast<size_t>(state)]);
    // The option is const, so the shift and the text colour of the state go into a copy, from
    // which the label is drawn over the look.
    QStyleOptionToolButton label = *tool;
    label.rect.translate(bar_.style_->buttonstyle.offset[static_cast<size_t>(state)]);
    const QColor ink = bar_.style_->buttonstyle.textcolor[static_cast<size_t>(state)];
    if (ink.isValid()) label.palette.setColor(QPalette::ButtonText, ink);
    drawControl(CE_ToolButtonLabel, &label, painter, widget);
  }
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize out = QProxyStyle::sizeFromContents(type, option, size, widget);
    // The style's minimum can only enlarge the size Qt has worked out.
    return type == CT_ToolButton ? out.expandedTo(bar_.style_->buttonminsize) : out;
  }

 private:
  static int StateOf(const QStyleOption& option) {
    const bool checked = option.state & State_On;
    const bool hot = option.state & State_MouseOver;
    // The order sets the priority: disabled wins over pressed, and pressed over checked. A checked
    // button under the mouse gives 5, but 2 while it is held down.
    if (!(option.state & State_Enabled)) return 3;
    if (option.state & State_Sunken) return 2;
    if (checked) return hot ? 5 : 4;
    return hot ? 1 : 0;
  }

  ToolBar& bar_;
};

ToolBar::ToolBar(QWidget* parent)
    : QToolBar(parent), style_(&Style::StyleDefault()), painter_(new ButtonPainter(*this)) {
  // QWidget::setStyle takes no ownership, so the painter is made a child of the bar and deleted
  // with it.
  painter_->setParent(this);
}

ToolBar::~ToolBar() = default;

void ToolBar::SetStyle(const Style* style) {
  style_ = style != nullptr ? style : &Style::StyleDefault();
  // The buttons already have the painter, but a new style can change their minimum size and looks,
  // so they must be measured and drawn again.
  DressButtons();
  update();
}

void ToolBar::DressButtons() {
  for (QAction* action : actions()) {
    // Separators and widgets of other kinds fail the cast and keep their own style.
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
      button->setStyle(painter_);
      button->updateGeometry();
      button->update();
    }
  }
}

void ToolBar::actionEvent(QActionEvent* event) {
  // The base class creates the button for a new action, so it must run before DressButtons looks
  // for it.
  QToolBar::actionEvent(event);
  if (event->type() == QEvent::ActionAdded) DressButtons();
}

void ToolBar::paintEvent(QPaintEvent* event) {
  // The bar's own look, else the look of the area it sits in.
  const ui::Look& look = IsStandard(style_->look) ? style_->arealook : style_->look;
  if (IsStandard(look)) {
    QToolBar::paintEvent(event);
    return;
  }
  QPainter painter(this);
  PaintLook(painter, rect(), look);
}

}  // namespace ctrls
