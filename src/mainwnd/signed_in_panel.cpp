/*
 * Keeps a progress control stretched over the panel and drives it by state number: 1 hides it, 2
 * to 5 show it, and every state but 1 is passed on to it.
 */
#include "mainwnd/signed_in_panel.h"

#include <QResizeEvent>

namespace jwtalk {

SignedInPanel::SignedInPanel(MainWndClient& client, QWidget* parent)
    : FramePanel<QWidget>(parent), progress_(client, this) {
  setAttribute(Qt::WA_TranslucentBackground);
  progress_.hide();
}

void SignedInPanel::OnLoginState(int state) {
  if (state == 1) {
    progress_.hide();
    return;
  }
  if (state >= 2 && state <= 5) {
    progress_.show();
  }
  progress_.SetState(state);
}

void SignedInPanel::resizeEvent(QResizeEvent* event) {
  FramePanel<QWidget>::resizeEvent(event);
  progress_.setGeometry(rect());
}

}  // namespace jwtalk
