/*
 * Holds one view at a time and stretches it to the panel's width at each resize. The view sits in
 * a QPointer, so one deleted elsewhere reads as null and is skipped.
 */
#include "mainwnd/signature_display_panel.h"

#include <QResizeEvent>

namespace jwtalk {

SignatureDisplayPanel::SignatureDisplayPanel(QWidget* parent) : QWidget(parent) {
  // No background of its own: the parent's shows through around and under the view.
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
}

SignatureDisplayPanel::~SignatureDisplayPanel() = default;

void SignatureDisplayPanel::SetDisplay(QWidget* display) {
  // Without this, handing over the current view again would delete it and then use it.
  if (display == display_) {
    return;
  }
  delete display_;
  display_ = display;
  if (display_ != nullptr) {
    display_->setParent(this);
    LayoutDisplay();
    // setParent hides a widget, so it has to be shown again, here once it is in place.
    display_->show();
  }
}

void SignatureDisplayPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutDisplay();
}

void SignatureDisplayPanel::LayoutDisplay() {
  if (display_ != nullptr) {
    display_->setGeometry(0, 0, width(), kDisplayHeight);
  }
}

}  // namespace jwtalk
